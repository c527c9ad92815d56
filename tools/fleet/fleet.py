#!/usr/bin/env python3
"""A fleet of validators on one machine, bridged to a clustered central broker.

Started by tools/fleet/fleet.sh, which installs and builds what is needed.
Everything runs on 127.0.0.1 under a run folder of its own: three broker nodes
of one central cluster with their MQTT plugin, and per device a mosquitto with
the bridge the package ships, the program on the offscreen platform and the
device-service simulator. An operator client on the cluster and a watcher on
each device's broker time what the scenarios need; figures go to standard
output. Whatever happens, every process started here is stopped and the run
folder removed (fleet.sh repeats the stop from the folder's record if this
program itself is killed).
"""

import argparse
import json
import os
import pwd
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RABBIT_BIN = "/usr/lib/rabbitmq/bin"
PREFIX = "fleet"
NODES = 3


def now():
    return time.monotonic()


def say(text=""):
    print(text, flush=True)


# ---------------------------------------------------------------- MQTT client

def _string(text):
    data = text.encode() if isinstance(text, str) else text
    return struct.pack("!H", len(data)) + data


def _packet(kind, body):
    length, encoded = len(body), bytearray()
    while True:
        byte, length = length % 128, length // 128
        encoded.append(byte | (0x80 if length else 0))
        if not length:
            break
    return bytes([kind]) + bytes(encoded) + body


class Client:
    """MQTT 3.1.1 at QoS 0 (QoS 1 deliveries acknowledged), one thread.

    Connects to the first address that answers and moves on to the next one
    when the connection is lost, renewing its subscriptions each time, as an
    operator's client of a cluster would.
    """

    def __init__(self, name, addresses, topics, on_message=None, keepalive=20, on_connect=None):
        self.name = name
        self.on_connect = on_connect
        self.addresses = list(addresses)
        self.topics = list(topics)
        self.on_message = on_message
        self.keepalive = keepalive
        self.address = None
        self.connects = 0
        self.connected = threading.Event()
        self._sock = None
        self._lock = threading.Lock()
        self._stop = False
        self._thread = threading.Thread(target=self._run, name=name, daemon=True)
        self._thread.start()

    def publish(self, topic, payload, retain=False):
        data = payload.encode() if isinstance(payload, str) else payload
        with self._lock:
            if self._sock is None:
                return False
            try:
                self._sock.sendall(_packet(0x30 | (1 if retain else 0), _string(topic) + data))
                return True
            except OSError:
                return False

    def close(self):
        self._stop = True
        with self._lock:
            if self._sock is not None:
                try:
                    self._sock.sendall(b"\xe0\x00")
                    self._sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        self._thread.join(5)

    def _run(self):
        index = 0
        while not self._stop:
            address = self.addresses[index % len(self.addresses)]
            index += 1
            try:
                sock = socket.create_connection(address, timeout=3)
            except OSError:
                time.sleep(0.3)
                continue
            try:
                self._session(sock, address)
            except (OSError, ValueError):
                pass
            self.connected.clear()
            with self._lock:
                self._sock = None
            sock.close()
            if not self._stop:
                time.sleep(0.3)

    def _session(self, sock, address):
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        client_id = "%s-%d" % (self.name, os.getpid())
        sock.sendall(_packet(0x10, _string("MQTT") + bytes([4, 0x02]) + struct.pack("!H", self.keepalive)
                             + _string(client_id)))
        buffer = bytearray()
        reader = self._packets(sock, buffer)
        try:
            kind, body = next(reader)
        except StopIteration:
            return
        if kind >> 4 != 2 or body[1] != 0:
            raise ValueError("connection refused")
        if self.topics:
            request = b"".join(_string(t) + b"\x00" for t in self.topics)
            sock.sendall(_packet(0x82, struct.pack("!H", 1) + request))
        with self._lock:
            self._sock = sock
        self.address = address
        self.connects += 1
        self.connected.set()
        if self.on_connect is not None:
            self.on_connect()
        for kind, body in reader:
            if kind >> 4 == 3:
                qos = (kind >> 1) & 3
                length = struct.unpack("!H", body[:2])[0]
                topic = body[2:2 + length].decode(errors="replace")
                rest = body[2 + length:]
                if qos:
                    with self._lock:
                        sock.sendall(_packet(0x40, rest[:2]))
                    rest = rest[2:]
                if self.on_message is not None:
                    self.on_message(topic, bytes(rest), bool(kind & 1))

    def _packets(self, sock, buffer):
        sock.settimeout(1.0)
        last_ping = now()
        while not self._stop:
            while True:
                if len(buffer) >= 2:
                    length, shift, i = 0, 0, 1
                    while i < len(buffer):
                        length |= (buffer[i] & 0x7F) << shift
                        shift += 7
                        if not buffer[i] & 0x80:
                            break
                        i += 1
                    else:
                        break
                    if len(buffer) >= i + 1 + length:
                        kind = buffer[0]
                        body = bytes(buffer[i + 1:i + 1 + length])
                        del buffer[:i + 1 + length]
                        yield kind, body
                        continue
                break
            if now() - last_ping > self.keepalive / 2:
                with self._lock:
                    sock.sendall(b"\xc0\x00")
                last_ping = now()
            try:
                chunk = sock.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                raise OSError("closed")
            buffer.extend(chunk)


# ------------------------------------------------------------- bookkeeping

def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, int(round(p / 100.0 * len(ordered) + 0.5)) - 1))]


def spread(values, unit="ms", scale=1000.0):
    if not values:
        return "none"
    v = [x * scale for x in values]
    return "p50 %.0f %s, p99 %.0f %s, max %.0f %s (n=%d)" % (
        percentile(v, 50), unit, percentile(v, 99), unit, max(v), unit, len(v))


class Record:
    """What the run started, so that it can be stopped even from outside."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "started")
        self.groups = []

    def add(self, pgid):
        self.groups.append(pgid)
        with open(self.path, "a") as f:
            f.write("%d\n" % pgid)


def free_block(count, avoid=()):
    """A base port with count free ports above it on 127.0.0.1."""
    for _ in range(200):
        base = random.randrange(20000, 44000, 10)
        ports = [p for p in range(base, base + count)]
        if any(p in avoid for p in ports):
            continue
        held = []
        try:
            for p in ports:
                s = socket.socket()
                s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                s.bind(("127.0.0.1", p))
                held.append(s)
            return base
        except OSError:
            pass
        finally:
            for s in held:
                s.close()
    raise RuntimeError("no free ports")


def proc_cpu(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except OSError:
        return 0.0


def proc_memory(pid):
    """Resident and proportional set size in KiB (shared pages split)."""
    rss = pss = 0
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Rss:"):
                    rss = int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss = int(line.split()[1])
    except OSError:
        pass
    return rss, pss


def group_pids(pgid):
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[2]) == pgid:
                    pids.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return pids


# ------------------------------------------------------------- central side

class Central:
    def __init__(self, folder, base, record):
        self.folder = os.path.join(folder, "central")
        self.record = record
        self.epmd_port = base
        self.nodes = []
        self.epmd = None
        user = pwd.getpwnam("rabbitmq")
        self.uid, self.gid = user.pw_uid, user.pw_gid
        cookie = "FLEET%08d" % random.randrange(10 ** 8)
        for i in range(1, NODES + 1):
            d = os.path.join(self.folder, "n%d" % i)
            port = base + 10 * i
            node = {"index": i, "dir": d, "name": "fleet%d@localhost" % i, "amqp": port,
                    "mqtt": port + 1, "dist": port + 2, "proc": None}
            os.makedirs(os.path.join(d, "home"), exist_ok=True)
            with open(os.path.join(d, "home", ".erlang.cookie"), "w") as f:
                f.write(cookie)
            os.chmod(os.path.join(d, "home", ".erlang.cookie"), 0o400)
            with open(os.path.join(d, "rabbitmq.conf"), "w") as f:
                f.write("listeners.tcp.default = 127.0.0.1:%d\n" % node["amqp"])
                f.write("mqtt.listeners.tcp.default = 127.0.0.1:%d\n" % node["mqtt"])
                f.write("mqtt.allow_anonymous = true\n")
                f.write("loopback_users = none\n")
                # A node killed and restarted comes back into the cluster by itself.
                f.write("cluster_partition_handling = autoheal\n")
                f.write("log.console = false\nlog.file.level = warning\n")
            with open(os.path.join(d, "enabled_plugins"), "w") as f:
                f.write("[rabbitmq_mqtt].\n")
            self.nodes.append(node)
        for top, dirs, files in os.walk(self.folder):
            os.chown(top, self.uid, self.gid)
            for name in files:
                os.chown(os.path.join(top, name), self.uid, self.gid)

    def env(self, node):
        d = node["dir"]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.path.join(d, "home"),
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "ERL_EPMD_PORT": str(self.epmd_port), "ERL_EPMD_ADDRESS": "127.0.0.1",
               "RABBITMQ_NODENAME": node["name"], "RABBITMQ_NODE_IP_ADDRESS": "127.0.0.1",
               "RABBITMQ_NODE_PORT": str(node["amqp"]), "RABBITMQ_DIST_PORT": str(node["dist"]),
               "RABBITMQ_CONFIG_FILE": os.path.join(d, "rabbitmq.conf"),
               "RABBITMQ_ADVANCED_CONFIG_FILE": os.path.join(d, "advanced.config"),
               "RABBITMQ_CONF_ENV_FILE": os.path.join(d, "rabbitmq-env.conf"),
               "RABBITMQ_ENABLED_PLUGINS_FILE": os.path.join(d, "enabled_plugins"),
               "RABBITMQ_MNESIA_BASE": os.path.join(d, "mnesia"),
               "RABBITMQ_MNESIA_DIR": os.path.join(d, "mnesia", "node"),
               "RABBITMQ_QUORUM_DIR": os.path.join(d, "mnesia", "quorum"),
               "RABBITMQ_LOG_BASE": os.path.join(d, "log"),
               "RABBITMQ_FEATURE_FLAGS_FILE": os.path.join(d, "feature_flags"),
               "RABBITMQ_PID_FILE": os.path.join(d, "pid"),
               # One scheduler without busy waiting: the machine is shared with
               # the devices, and the distribution stays on the loopback.
               "RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS":
                   "+S 1:1 +sbwt none +sbwtdcpu none +sbwtdio none "
                   "-kernel inet_dist_use_interface {127,0,0,1}"}
        return env

    def _as_rabbitmq(self):
        os.setgid(self.gid)
        os.setgroups([])
        os.setuid(self.uid)

    def ctl(self, node, *args, timeout=120):
        result = subprocess.run([os.path.join(RABBIT_BIN, "rabbitmqctl"), "-n", node["name"]] + list(args),
                                env=self.env(node), preexec_fn=self._as_rabbitmq, cwd=node["dir"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return result.returncode, result.stdout.decode(errors="replace")

    def start_epmd(self):
        self.epmd = subprocess.Popen(["epmd", "-port", str(self.epmd_port), "-address", "127.0.0.1"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.record.add(self.epmd.pid)

    def start(self, node):
        log = open(os.path.join(node["dir"], "server.out"), "ab")
        node["proc"] = subprocess.Popen([os.path.join(RABBIT_BIN, "rabbitmq-server")], env=self.env(node),
                                        cwd=node["dir"], preexec_fn=self._as_rabbitmq, stdout=log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        log.close()
        self.record.add(node["proc"].pid)

    def await_up(self, node, timeout=300):
        """Until the node has booted with its plugins: the MQTT listener opens last."""
        end = now() + timeout
        while now() < end:
            if node["proc"] is None or node["proc"].poll() is not None:
                raise RuntimeError("node %s exited; see %s" % (node["name"], node["dir"]))
            try:
                socket.create_connection(("127.0.0.1", node["mqtt"]), timeout=1).close()
                return
            except OSError:
                time.sleep(0.3)
        raise RuntimeError("node %s did not start within %d s" % (node["name"], timeout))

    def form(self):
        self.start_epmd()
        time.sleep(0.3)
        for node in self.nodes:
            self.start(node)
        for node in self.nodes:
            self.await_up(node)
        first = self.nodes[0]
        for node in self.nodes[1:]:
            for args in (("stop_app",), ("reset",), ("join_cluster", first["name"]), ("start_app",)):
                rc, out = self.ctl(node, *args)
                if rc != 0:
                    raise RuntimeError("%s %s: %s" % (node["name"], args[0], out.strip()[-400:]))
        for node in self.nodes[1:]:
            self.await_up(node)
        rc, out = self.ctl(first, "cluster_status", "--formatter", "json")
        running = json.loads(out[out.index("{"):]).get("running_nodes", []) if "{" in out else []
        return running

    def kill(self, node):
        """As a power cut would: the whole process group, at once."""
        if node["proc"] is not None:
            try:
                os.killpg(node["proc"].pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            node["proc"].wait()
            node["proc"] = None

    def halt(self, node):
        try:
            self.ctl(node, "stop", timeout=60)
        except (subprocess.TimeoutExpired, OSError):
            pass
        if node["proc"] is not None:
            try:
                node["proc"].wait(30)
            except subprocess.TimeoutExpired:
                pass
        self.kill(node)

    def addresses(self):
        return [("127.0.0.1", n["mqtt"]) for n in self.nodes]

    def pids(self):
        pids = []
        for node in self.nodes:
            if node["proc"] is not None:
                pids += group_pids(node["proc"].pid)
        return pids

    def stop(self):
        for node in self.nodes:
            if node["proc"] is not None and node["proc"].poll() is None:
                try:
                    self.ctl(node, "stop", timeout=60)
                except (subprocess.TimeoutExpired, OSError):
                    pass
            self.kill(node)
        if self.epmd is not None:
            try:
                os.killpg(self.epmd.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.epmd.wait()
            self.epmd = None


# ------------------------------------------------------------- device side

class Device:
    def __init__(self, folder, index, port, central, build):
        self.index = index
        self.id = "FLEET%04d" % index
        self.port = port
        self.dir = os.path.join(folder, "dev", self.id)
        self.build = build
        self.procs = {}
        self.lock = threading.Lock()
        self.scanned_at = None
        self.latencies = []          # (time of the result, seconds until the sound was asked for)
        self.local_messages = 0
        os.makedirs(os.path.join(self.dir, "bin"), exist_ok=True)
        # The program looks for events.ini beside itself: a link of its own per device
        # (a hard link, so the devices share the program's pages as separate boards would not).
        exe = os.path.join(self.dir, "bin", "tallyport")
        try:
            os.link(os.path.join(build, "src", "tallyport"), exe)
        except OSError:
            shutil.copy2(os.path.join(build, "src", "tallyport"), exe)
        with open(os.path.join(self.dir, "serialnumber"), "w") as f:
            f.write(self.id + "\n")
        with open(os.path.join(self.dir, "gui.conf"), "w") as f:
            f.write("[gui]\ndeviceId=%s\n\n[mqtt]\nhost=127.0.0.1\nport=%d\n"
                    % (os.path.join(self.dir, "serialnumber"), port))
        # The bridge is the one the package ships, with this device's id and the
        # cluster's addresses, the first one differing from device to device.
        with open(os.path.join(ROOT, "debian", "mosquitto-bridge.conf")) as f:
            bridge = f.read()
        addresses = central.addresses()
        order = addresses[index % len(addresses):] + addresses[:index % len(addresses)]
        lines = []
        for line in bridge.replace("DEVICE_ID", self.id).splitlines():
            if line.startswith("address "):
                line = "address " + " ".join("%s:%d" % a for a in order)
            lines.append(line)
        with open(os.path.join(self.dir, "mosquitto.conf"), "w") as f:
            f.write("listener %d 127.0.0.1\nallow_anonymous true\nset_tcp_nodelay true\n"
                    "persistence false\nlog_dest stderr\nlog_type error\nlog_type warning\n"
                    "log_type notice\nlog_timestamp_format %%H:%%M:%%S\n\n" % port)
            f.write("\n".join(lines) + "\n")

    def _spawn(self, name, args, record, env=None, stdin=None):
        log = open(os.path.join(self.dir, name + ".log"), "ab")
        proc = subprocess.Popen(args, cwd=self.dir, env=env, stdin=stdin, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)
        log.close()
        record.add(proc.pid)
        self.procs[name] = proc
        return proc

    def start_broker(self, record):
        self._spawn("mosquitto", ["mosquitto", "-c", os.path.join(self.dir, "mosquitto.conf")], record)

    def start_program(self, record):
        env = dict(os.environ)
        env.update({"QT_QPA_PLATFORM": "offscreen", "QT_QUICK_BACKEND": "software",
                    "QML2_IMPORT_PATH": os.path.join(ROOT, "tools", "stand-ins", "qml"),
                    "PATH": os.path.join(ROOT, "tools", "stand-ins", "bin") + ":" + env.get("PATH", ""),
                    "TIMEDATECTL_STANDIN_STATE": os.path.join(self.dir, "timezone")})
        self._spawn("tallyport", [os.path.join(self.dir, "bin", "tallyport"), "-f",
                                  os.path.join(self.dir, "gui.conf")], record, env=env)

    def start_simulator(self, record):
        self._spawn("simulator", [os.path.join(self.build, "tools", "simulator", "tallyport-sim"),
                                  "--port", str(self.port), "--manual"], record, stdin=subprocess.PIPE)

    def watch(self):
        self.watcher = Client("watch-" + self.id, [("127.0.0.1", self.port)], ["#"], self._on_local)

    def _on_local(self, topic, payload, retained):
        t = now()
        with self.lock:
            self.local_messages += 1
            if topic.endswith("/rfid/scanned") or topic.endswith("/barcode/scanned"):
                self.scanned_at = t
            elif topic == "vorn/inspector/audio/play" and self.scanned_at is not None:
                self.latencies.append((t, t - self.scanned_at))
                self.scanned_at = None

    def command(self, line):
        sim = self.procs.get("simulator")
        if sim is None or sim.poll() is not None:
            return
        try:
            sim.stdin.write((line + "\n").encode())
            sim.stdin.flush()
        except OSError:
            pass

    def set_local(self, payload):
        """A change made on the device itself (a technician, a maintenance barcode)."""
        return self.watcher.publish("vorn/ui/config/set", json.dumps(payload))

    def pids(self, names=("mosquitto", "tallyport", "simulator")):
        return [self.procs[n].pid for n in names if n in self.procs and self.procs[n].poll() is None]

    def stop(self):
        if getattr(self, "watcher", None) is not None:
            self.watcher.close()
        for name in ("simulator", "tallyport", "mosquitto"):
            proc = self.procs.get(name)
            if proc is None:
                continue
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for name, proc in self.procs.items():
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait()


# ------------------------------------------------------------- operator

class Operator:
    """The back office: sees every device under the prefix, asks what it must
    know whenever a device's bridge comes up, and sets configuration."""

    KINDS = ("info", "status", "config")

    def __init__(self, ids, addresses):
        self.ids = set(ids)
        self.lock = threading.Lock()
        self.view = {i: {} for i in ids}
        self.counts = {i: 0 for i in ids}
        self.broadcasts = 0
        self.bridge_ups = []        # (time, device id)
        self.pending = {}           # device id: (bridge up since, last asked)
        self.client = Client("operator", addresses, ["%s/#" % PREFIX], self._on_message,
                             on_connect=self._on_connect)
        self._stop = False
        self._asker = threading.Thread(target=self._ask_again, name="asker", daemon=True)
        self._asker.start()

    def close(self):
        self._stop = True
        self._asker.join(5)
        self.client.close()

    def _ask_again(self):
        """The bridge says it is up before its own subscriptions are in place,
        so a first request may find nobody: ask until all three are answered."""
        while not self._stop:
            time.sleep(0.25)
            t = now()
            again = []
            with self.lock:
                for device, (since, asked) in list(self.pending.items()):
                    seen = self.view[device]
                    if all(k in seen and seen[k][0] >= since for k in self.KINDS) or t - since > 30:
                        del self.pending[device]
                    elif t - asked >= 2.0:
                        self.pending[device] = (since, t)
                        again.append(device)
            for device in again:
                self.ask(device)

    def _on_connect(self):
        """Bridges that came up while this client was away went unseen (retained
        states reach no wildcard subscription here): ask every device at once."""
        for kind in self.KINDS:
            self.client.publish("%s/all/vorn/ui/%s/get" % (PREFIX, kind), "{}")
        t = now()
        with self.lock:
            for device in self.ids:
                self.pending[device] = (t, t)

    def ask(self, device):
        for kind in self.KINDS:
            self.client.publish("%s/%s/vorn/ui/%s/get" % (PREFIX, device, kind), "{}")

    def set_all(self, payload):
        return self.client.publish("%s/all/vorn/ui/config/set" % PREFIX, json.dumps(payload))

    def _on_message(self, topic, payload, retained):
        parts = topic.split("/")
        t = now()
        if len(parts) < 3:
            return
        device = parts[1]
        with self.lock:
            if device == "all":
                self.broadcasts += 1
                return
            if device not in self.ids:
                return
            self.counts[device] += 1
            kind = None
            if parts[2:] == ["bridge"]:
                kind = "bridge"
            elif parts[2:4] == ["vorn", "ui"] and len(parts) == 5 and parts[4] in self.KINDS:
                kind = parts[4]
            if kind is None:
                return
            try:
                value = payload.decode() if kind == "bridge" else json.loads(payload.decode() or "null")
            except ValueError:
                value = None
            self.view[device][kind] = (t, value, retained)
            ask = kind == "bridge" and value == "1"
            if ask:
                self.bridge_ups.append((t, device))
                self.pending[device] = (t, t)
        if ask:
            self.ask(device)

    def complete(self, since, check_config=None):
        """Devices whose info, status (in service) and configuration were all
        seen since a time (so their bridge is up); with the time the last of
        them arrived."""
        done = {}
        with self.lock:
            for device, seen in self.view.items():
                times = []
                for kind in self.KINDS:
                    entry = seen.get(kind)
                    if entry is None or entry[0] < since:
                        break
                    if kind == "status" and not (isinstance(entry[1], dict) and entry[1].get("service")):
                        break
                    if kind == "config" and check_config is not None and not check_config(device, entry[1]):
                        break
                    times.append(entry[0])
                else:
                    done[device] = max(times)
        return done

    def config_seen(self, device):
        with self.lock:
            entry = self.view[device].get("config")
        return entry


# ------------------------------------------------------------- the run

class Fleet:
    def __init__(self, args):
        self.args = args
        self.build = os.path.abspath(args.build)
        self.folder = os.path.join(self.build, "fleet", "run-%d" % os.getpid())
        os.makedirs(self.folder)
        os.chmod(self.folder, 0o755)
        os.chmod(os.path.dirname(self.folder), 0o755)
        self.record = Record(self.folder)
        self.central = None
        self.devices = []
        self.operator = None
        self.flow_on = False
        self.flow_pace = args.pace
        self.figures = []

    def figure(self, name, text):
        self.figures.append((name, text))
        say("  %-44s %s" % (name, text))

    # --- passenger flow, driven here so that idle and busy phases are ours
    def _flow(self):
        rng = random.Random(7)
        next_at = {d.id: now() + rng.uniform(0, self.flow_pace) for d in self.devices}
        while not self._flow_stop:
            t = now()
            for d in self.devices:
                if self.flow_on and t >= next_at[d.id]:
                    d.command(rng.choice(["valid epurse", "valid period", "valid trips", "deny 207"]))
                    next_at[d.id] = t + self.flow_pace * rng.uniform(0.8, 1.2)
                elif not self.flow_on:
                    next_at[d.id] = t + rng.uniform(0, self.flow_pace)
            time.sleep(0.05)

    def latencies(self, start, end):
        values = []
        for d in self.devices:
            with d.lock:
                values += [lat for t, lat in d.latencies if start <= t < end]
        return values

    def validations(self, start, end):
        counts = {}
        for d in self.devices:
            with d.lock:
                counts[d.id] = sum(1 for t, _ in d.latencies if start <= t < end)
        return counts

    def wait_complete(self, since, timeout, check_config=None):
        end = now() + timeout
        while now() < end:
            done = self.operator.complete(since, check_config)
            if len(done) == len(self.devices):
                return done
            time.sleep(0.1)
        return self.operator.complete(since, check_config)

    def resources(self, seconds):
        pids = {d.id: d.pids() for d in self.devices}
        by_name = {"mosquitto": [], "tallyport": [], "simulator": []}
        cpu0 = {p: proc_cpu(p) for ps in pids.values() for p in ps}
        central0 = {p: proc_cpu(p) for p in self.central.pids()}
        wall0 = now()
        time.sleep(seconds)
        wall = now() - wall0
        for d in self.devices:
            for name in by_name:
                proc = d.procs.get(name)
                if proc is None or proc.poll() is not None:
                    continue
                rss, pss = proc_memory(proc.pid)
                by_name[name].append((rss, pss, (proc_cpu(proc.pid) - cpu0.get(proc.pid, 0)) / wall))
        central_cpu = sum(proc_cpu(p) - central0.get(p, proc_cpu(p)) for p in self.central.pids()) / wall
        central_rss = sum(proc_memory(p)[0] for p in self.central.pids())
        return by_name, central_cpu, central_rss

    def run(self):
        a = self.args
        started = now()
        say("fleet: %d devices, run folder %s" % (a.devices, self.folder))
        ports = free_block(10 * NODES + 10)
        device_base = free_block(a.devices, avoid=range(ports, ports + 10 * NODES + 10))
        self.central = Central(self.folder, ports, self.record)
        t = now()
        running = self.central.form()
        say("central: %s running (%.0f s to form)" % (", ".join(running), now() - t))
        if len(running) != NODES:
            raise RuntimeError("the cluster has %d nodes, not %d" % (len(running), NODES))

        self.devices = [Device(self.folder, i + 1, device_base + i, self.central, self.build)
                        for i in range(a.devices)]
        ids = [d.id for d in self.devices]
        # The operator starts on the last node: the first is the one killed later.
        addresses = self.central.addresses()
        self.operator = Operator(ids, addresses[::-1])
        if not self.operator.client.connected.wait(30):
            raise RuntimeError("the operator cannot reach the cluster")

        # ---- discovery
        say("\n== discovery")
        t0 = now()
        for d in self.devices:
            d.start_broker(self.record)
        time.sleep(0.5)
        for d in self.devices:
            d.watch()
            d.start_program(self.record)
            d.start_simulator(self.record)
        done = self.wait_complete(t0, a.timeout)
        self.figure("devices seen centrally", "%d of %d" % (len(done), len(self.devices)))
        if done:
            self.figure("start to all info/status/config", "%.1f s (first %.1f s, median %.1f s)" % (
                max(done.values()) - t0, min(done.values()) - t0, percentile([v - t0 for v in done.values()], 50)))
        missing = sorted(set(ids) - set(done))
        if missing:
            say("  not seen: " + " ".join(missing[:20]))

        # Where retained messages live in the cluster: a fresh subscriber on each
        # node counts the bridge states it is given (exact topics: this broker
        # gives retained messages to no wildcard subscription).
        for node in self.central.nodes:
            seen = set()
            probe = Client("probe%d" % node["index"], [("127.0.0.1", node["mqtt"])],
                           ["%s/%s/bridge" % (PREFIX, i) for i in ids],
                           lambda topic, payload, retained, s=seen: retained and s.add(topic))
            probe.connected.wait(10)
            time.sleep(1.5)
            probe.close()
            self.figure("retained bridge states on %s" % node["name"].split("@")[0], "%d of %d" % (
                len(seen), len(self.devices)))

        self._flow_stop = False
        flow = threading.Thread(target=self._flow, daemon=True)
        flow.start()
        try:
            self.scenarios()
        finally:
            self._flow_stop = True
            flow.join(5)
        say("\nfleet: run time %.0f s" % (now() - started))

    def rate_window(self, seconds):
        local0 = {d.id: d.local_messages for d in self.devices}
        with self.operator.lock:
            central0 = dict(self.operator.counts)
        time.sleep(seconds)
        local = sum(d.local_messages - local0[d.id] for d in self.devices) / seconds / len(self.devices)
        with self.operator.lock:
            central = sum(self.operator.counts[i] - central0[i] for i in central0) / seconds / len(self.devices)
        return local, central

    def scenarios(self):
        a = self.args
        devices = self.devices
        n = len(devices)

        # ---- resources and message rates at idle and at a busy stop
        say("\n== resources and message rates")
        self.flow_on = False
        time.sleep(3)
        local, central = self.rate_window(a.window)
        self.figure("idle: messages/s per device", "local %.2f, central %.3f" % (local, central))
        by_name, central_cpu, central_rss = self.resources(a.window)
        stack_pss = stack_rss = stack_cpu = 0.0
        for name, rows in by_name.items():
            if not rows:
                continue
            rss = sum(r[0] for r in rows) / len(rows) / 1024
            pss = sum(r[1] for r in rows) / len(rows) / 1024
            cpu = sum(r[2] for r in rows) / len(rows) * 100
            stack_pss, stack_rss, stack_cpu = stack_pss + pss, stack_rss + rss, stack_cpu + cpu
            self.figure("idle %s" % name, "RSS %.1f MiB, PSS %.1f MiB, CPU %.2f %%" % (rss, pss, cpu))
        self.figure("idle device stack", "RSS %.1f MiB, PSS %.1f MiB, CPU %.2f %% of a core" % (
            stack_rss, stack_pss, stack_cpu))
        self.figure("idle central cluster", "RSS %.0f MiB, CPU %.1f %% of a core (3 nodes)" % (
            central_rss / 1024, central_cpu * 100))

        self.flow_pace = a.busy_pace
        self.flow_on = True
        busy0 = now()
        local, central = self.rate_window(a.window)
        self.figure("busy stop (1 passenger/%.1f s): msgs/s per device" % a.busy_pace,
                    "local %.2f, central %.3f" % (local, central))
        by_name, central_cpu, _ = self.resources(a.window)
        busy_cpu = sum(sum(r[2] for r in rows) / max(1, len(rows)) * 100 for rows in by_name.values())
        self.figure("busy device stack CPU", "%.1f %% of a core" % busy_cpu)
        self.figure("busy feedback latency", spread(self.latencies(busy0, now())))
        cores = os.cpu_count() or 1
        mem_total = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2 ** 20
        self.figure("machine limit (CPU, idle stacks)", "%.0f stacks on %d cores" % (
            cores * 100 / max(stack_cpu, 0.01), cores))
        self.figure("machine limit (CPU, busy stacks)", "%.0f stacks on %d cores" % (
            cores * 100 / max(busy_cpu, 0.01), cores))
        self.figure("machine limit (memory, PSS)", "%.0f stacks in %.0f MiB" % (
            mem_total / max(stack_pss, 0.01), mem_total))

        # ---- the ordinary passenger flow from here on
        self.flow_pace = a.pace
        time.sleep(2)
        base0 = now()
        time.sleep(a.window)
        baseline = self.latencies(base0, now())
        self.figure("feedback latency, normal (1/%.0f s)" % a.pace, spread(baseline))

        # ---- fleet-wide configuration change
        say("\n== fleet-wide configuration change")
        value = 7
        check = (lambda dev, cfg, v=value: isinstance(cfg, dict)
                 and cfg.get("gui", {}).get("displayOffMin") in (v, str(v)))
        with self.operator.lock:
            central0 = dict(self.operator.counts)
        t0 = now()
        self.operator.set_all({"gui": {"displayOffMin": value}})
        end = t0 + a.timeout
        applied = {}
        while now() < end and len(applied) < n:
            for d in devices:
                if d.id not in applied:
                    entry = self.operator.config_seen(d.id)
                    if entry is not None and entry[0] >= t0 and check(d.id, entry[1]):
                        applied[d.id] = entry[0] - t0
            time.sleep(0.02)
        with self.operator.lock:
            push_msgs = sum(self.operator.counts[i] - central0[i] for i in central0)
        self.figure("devices applied and republished", "%d of %d (missed %d)" % (len(applied), n, n - len(applied)))
        self.figure("time to applied and republished", spread(list(applied.values())))
        self.figure("push: central messages per device", "%.2f (+ 1 broadcast for all)" % (push_msgs / n))

        # ---- one central node killed and restarted
        say("\n== a central node killed and restarted")
        victim = self.central.nodes[0]
        on_victim = sum(1 for d in devices if d.index % NODES == 0)
        changed = {}
        with self.operator.lock:
            ups0 = len(self.operator.bridge_ups)
        t_kill = now()
        self.central.kill(victim)
        # While it is gone, each device changes something on its own: the back
        # office must end up with it.
        time.sleep(1)
        for d in devices:
            changed[d.id] = 20 + d.index % 30
            d.set_local({"gui": {"displayOffMin": changed[d.id]}})
        check_local = (lambda dev, cfg: isinstance(cfg, dict)
                       and cfg.get("gui", {}).get("displayOffMin") in (changed[dev], str(changed[dev])))
        reach_t = self.reachability(t_kill, a.timeout)
        self.figure("bridges on the killed node", "%d of %d" % (on_victim, n))
        self.figure("all devices answer again after", "%.1f s" % reach_t if reach_t is not None else "not all")
        end = now() + a.timeout
        while now() < end:
            missing = [d.id for d in devices if not check_local(d.id, (self.operator.config_seen(d.id) or (0, None))[1])]
            if not missing:
                break
            time.sleep(0.1)
        self.figure("changes made meanwhile seen centrally", "%d of %d%s" % (
            n - len(missing), n, "" if not missing else " (missing " + " ".join(missing[:10]) + ")"))
        with self.operator.lock:
            ups = self.operator.bridge_ups[ups0:]
        if ups:
            self.figure("bridges back up (first / last)", "%.1f s / %.1f s (%d reconnections)" % (
                min(t for t, _ in ups) - t_kill, max(t for t, _ in ups) - t_kill, len(ups)))
        t = now()
        self.central.start(victim)
        self.central.await_up(victim)
        self.figure("killed node back in the cluster after", "%.1f s" % (now() - t))
        lat = self.latencies(t_kill, now())
        self.figure("feedback latency during the failover", spread(lat))
        counts = self.validations(t_kill, now())
        self.figure("validations during it", "%d (every device: %s)" % (
            sum(counts.values()), "yes" if all(counts.values()) else "no"))

        # ---- the whole central side gone
        say("\n== the whole central side gone for %d s" % a.outage)
        time.sleep(3)
        t_down = now()
        # Stopped one after the other, the first node last, as an operator would
        # (killed outright, all three, two of them waited in their start for the
        # cluster's tables for minutes here; the last one stopped starts first).
        for node in self.central.nodes[::-1]:
            self.central.halt(node)
        self.figure("central side stopped in", "%.1f s" % (now() - t_down))
        time.sleep(2)
        for d in devices:
            changed[d.id] = 50 + d.index % 30
            d.set_local({"gui": {"displayOffMin": changed[d.id]}})
        time.sleep(max(0, a.outage - (now() - t_down)))
        lat = self.latencies(t_down, now())
        counts = self.validations(t_down, now())
        self.figure("feedback latency with no central side", spread(lat))
        self.figure("validations meanwhile", "%d (every device: %s)" % (
            sum(counts.values()), "yes" if all(counts.values()) else "no"))
        t_up = now()
        self.central.start(self.central.nodes[0])
        self.central.await_up(self.central.nodes[0])
        self.figure("first node back after", "%.1f s" % (now() - t_up))
        for node in self.central.nodes[1:]:
            self.central.start(node)
        for node in self.central.nodes[1:]:
            self.central.await_up(node)
        self.figure("cluster back after", "%.1f s" % (now() - t_up))
        done = self.wait_complete(t_up, a.timeout, check_local)
        self.figure("central view complete again", "%d of %d devices, %s after the restart" % (
            len(done), n, "%.1f s" % (max(done.values()) - t_up) if done else "-"))
        lat = self.latencies(t_up, now())
        self.figure("feedback latency while it came back", spread(lat))

    def reachability(self, since, timeout):
        """Seconds from since until every device answered a status request."""
        end = now() + timeout
        while now() < end:
            t = now()
            for d in self.devices:
                self.operator.client.publish("%s/%s/vorn/ui/status/get" % (PREFIX, d.id), "{}")
            time.sleep(1.0)
            with self.operator.lock:
                answered = sum(1 for d in self.devices
                               if self.operator.view[d.id].get("status", (0,))[0] >= t)
            if answered == len(self.devices):
                return now() - since
        return None

    def stop(self):
        for d in self.devices:
            d.stop()
        if self.operator is not None:
            self.operator.close()
        if self.central is not None:
            self.central.stop()
        self.sweep()

    def sweep(self):
        sweep(self.folder, self.args.keep)


def sweep(folder, keep=False):
    """Whatever of the record is still alive, killed; the folder removed."""
    path = os.path.join(folder, "started")
    if os.path.exists(path):
        with open(path) as f:
            groups = [int(x) for x in f.read().split()]
        for pgid in groups:
            try:
                os.killpg(pgid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
    if not keep:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--devices", type=int, default=50)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--pace", type=float, default=6.0, help="seconds between passengers per device")
    parser.add_argument("--busy-pace", type=float, default=2.0, help="the same at a busy stop")
    parser.add_argument("--window", type=float, default=20.0, help="seconds of each measurement")
    parser.add_argument("--outage", type=float, default=60.0, help="seconds without a central side")
    parser.add_argument("--timeout", type=float, default=300.0, help="longest wait for a scenario")
    parser.add_argument("--keep", action="store_true", help="keep the run folder (logs)")
    parser.add_argument("--sweep", metavar="FOLDER", help="stop what a killed run left and remove its folder")
    args = parser.parse_args()
    if args.sweep:
        sweep(args.sweep, args.keep)
        return 0

    def thread_failed(hook):
        say("fleet: thread %s failed: %r" % (hook.thread.name if hook.thread else "?", hook.exc_value))
    threading.excepthook = thread_failed
    fleet = Fleet(args)

    def stop_on_signal(number, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGHUP, stop_on_signal)
    try:
        fleet.run()
        return 0
    except KeyboardInterrupt:
        say("fleet: interrupted")
        return 130
    except Exception as error:
        say("fleet: FAILED: %s" % error)
        return 1
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        fleet.stop()
        say("fleet: everything started was stopped")


if __name__ == "__main__":
    sys.exit(main())
