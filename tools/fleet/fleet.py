#!/usr/bin/env python3
"""A fleet of validators on one machine, bridged to three central brokers.

Started by tools/fleet/fleet.sh, which installs and builds what is needed.
Everything runs on 127.0.0.1 under a run folder of its own: a cluster of three
central RabbitMQ nodes configured from the package's central example (MQTT
over mutual TLS only, the user taken from the certificate, topic permissions
per device, TLS between the nodes; --central mosquitto: three separate
mosquitto brokers from the mosquitto example instead), and per
device a mosquitto with the bridge the package ships, the program on the
offscreen platform and the device-service simulator. The fleet CA, the
devices' certificates and the back office's identity are made with
scripts/fleet-cert.sh. A back-office client on every node and a watcher on
each device's broker (paho-mqtt) time what the scenarios need; figures go to
standard output. --open runs the same with plain MQTT and no permissions, for
comparison. Whatever happens, every process started here is stopped and the
run folder removed (fleet.sh repeats the stop from the folder's record if this
program itself is killed); nothing is signalled that is not still the process
that was started.
"""

import argparse
import json
import os
import pwd
import random
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time

try:
    import paho.mqtt.client as mqtt
except ImportError:
    print("fleet: paho-mqtt is missing (Debian: python3-paho-mqtt)", flush=True)
    sys.exit(77 if "--locks-only" in sys.argv else 1)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CERT = os.path.join(ROOT, "scripts", "fleet-cert.sh")
PREFIX = "fleet"
NODES = 3
BACKOFFICE = "back-office"


def now():
    return time.monotonic()


def say(text=""):
    print(text, flush=True)


# ------------------------------------------------------------- processes

def proc_stat(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


def proc_start(pid):
    """The start time in clock ticks since boot: with the pid, what names a process."""
    fields = proc_stat(pid)
    return int(fields[19]) if fields else None


def proc_cpu(pid):
    fields = proc_stat(pid)
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK") if fields else 0.0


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


class Record:
    """What the run started (pid and start time), so that it can be stopped
    even from outside, and only while it is still the same process."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "started")

    def add(self, pid):
        start = proc_start(pid)
        with open(self.path, "a") as f:
            f.write("%d %d\n" % (pid, start if start is not None else -1))


def signal_own(pid, start, number):
    """Signals the process group of pid only while pid is still the process
    recorded (same start time); a number reused since is left alone."""
    if start is None or start < 0 or proc_start(pid) != start:
        return False
    try:
        os.killpg(pid, number)
        return True
    except (ProcessLookupError, PermissionError):
        return False


class Process:
    """A child in a process group of its own, signalled only while it is the
    one started (not reaped, and its start time unchanged)."""

    def __init__(self, args, record, log, **kwargs):
        with open(log, "ab") as out:
            self.popen = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, start_new_session=True,
                                          **kwargs)
        self.pid = self.popen.pid
        self.start = proc_start(self.pid)
        record.add(self.pid)

    def alive(self):
        return self.popen.poll() is None

    def signal(self, number):
        # poll() reaps a child that ended: from then on its number is free
        # for others and nothing is sent.
        if self.alive():
            signal_own(self.pid, self.start, number)

    def stop(self, grace=5.0):
        self.signal(signal.SIGTERM)
        try:
            self.popen.wait(grace)
        except subprocess.TimeoutExpired:
            self.signal(signal.SIGKILL)
            self.popen.wait()


def sweep(folder, keep=False):
    """Whatever of the record is still the process started, killed; the folder removed."""
    path = os.path.join(folder, "started")
    if os.path.exists(path):
        with open(path) as f:
            rows = [line.split() for line in f if line.strip()]
        for pid, start in rows:
            signal_own(int(pid), int(start), signal.SIGKILL)
    if not keep:
        shutil.rmtree(folder, ignore_errors=True)


# ------------------------------------------------------------- MQTT clients

class Link:
    """One paho client on one broker, reconnecting by itself, renewing its
    subscriptions on every connection."""

    def __init__(self, name, address, topics=(), on_message=None, tls=None, on_connect=None,
                 protocol=mqtt.MQTTv311):
        self.name = name
        self.topics = list(topics)
        self.on_message = on_message
        self.on_connect = on_connect
        self.connected = threading.Event()
        self.connects = 0
        self.client = mqtt.Client(client_id="%s-%d" % (name, os.getpid()), clean_session=True, protocol=protocol)
        if tls is not None:
            self.client.tls_set(ca_certs=tls[0], certfile=tls[1], keyfile=tls[2], cert_reqs=ssl.CERT_REQUIRED,
                                tls_version=ssl.PROTOCOL_TLS_CLIENT)
        self.client.reconnect_delay_set(0.2, 1)
        self.client.on_connect = self._connected
        self.client.on_message = self._message
        # A list of addresses: the next one whenever the connection is lost.
        self.addresses = list(address) if isinstance(address, list) else [address]
        self.client.on_disconnect = self._lost
        self.client.connect_async(self.addresses[0][0], self.addresses[0][1], keepalive=20)
        self.client.loop_start()

    def _lost(self, client, userdata, rc):
        self.connected.clear()
        if len(self.addresses) > 1 and rc != 0:
            self.addresses = self.addresses[1:] + self.addresses[:1]
            client.connect_async(self.addresses[0][0], self.addresses[0][1], keepalive=20)

    def _connected(self, client, userdata, flags, rc):
        if rc != 0:
            return
        for topic in self.topics:
            client.subscribe(topic, 0)
        self.connects += 1
        self.connected.set()
        if self.on_connect is not None:
            self.on_connect(self)

    def _message(self, client, userdata, message):
        if self.on_message is not None:
            self.on_message(message.topic, message.payload, bool(message.retain))

    def publish(self, topic, payload, retain=False):
        if not self.connected.is_set():
            return False
        data = payload.encode() if isinstance(payload, str) else payload
        return self.client.publish(topic, data, 0, retain).rc == mqtt.MQTT_ERR_SUCCESS

    def close(self):
        try:
            self.client.disconnect()
        except Exception:
            pass
        self.client.loop_stop()


class Probe(mqtt.Client):
    """A single MQTT 5 connection for the permission checks: what CONNACK,
    SUBACK and PUBACK answered, what it received, and whether the broker
    closed it."""

    def __init__(self, name, client_id=None, protocol=mqtt.MQTTv5):
        super().__init__(client_id=client_id or "%s-%d" % (name, os.getpid()), protocol=protocol)
        self.connack = None
        self.suback = []
        self.puback = {}
        self.received = []
        self.closed = False
        self.closed_at = None
        self.on_connect = self._connack
        self.on_subscribe = lambda client, userdata, mid, codes, props=None: self.suback.extend(
            c.getName() if hasattr(c, "getName") else c for c in codes)
        self.on_message = lambda client, userdata, message: self.received.append(message.topic)
        self.on_disconnect = self._closed

    def _connack(self, client, userdata, flags, code, props=None):
        # MQTT 5 names its reason codes; 3.1.1 has numbers, 0 the same success.
        if hasattr(code, "getName"):
            self.connack = code.getName()
        else:
            self.connack = "Success" if code == 0 else "%d (%s)" % (code, mqtt.connack_string(code))

    def _closed(self, client, userdata, code, props=None):
        self.closed = True
        self.closed_at = now()

    # paho 1.6 reads a PUBACK's reason code and drops it; what the broker
    # answered is the point here, so it is kept before the usual handling.
    def _handle_pubackcomp(self, cmd):
        packet = self._in_packet["packet"]
        if cmd == "PUBACK" and len(packet) >= 2:
            mid = int.from_bytes(packet[:2], "big")
            self.puback[mid] = packet[2] if len(packet) > 2 else 0
        return super()._handle_pubackcomp(cmd)

    def attempt(self, address, tls=None, wait=5.0):
        """Connects; True once the broker accepted it."""
        if tls is not None:
            context = ssl.create_default_context(cafile=tls[0])
            if tls[1]:
                context.load_cert_chain(tls[1], tls[2])
            self.tls_set_context(context)
        try:
            self.connect(address[0], address[1], keepalive=20)
        except (OSError, ssl.SSLError) as error:
            self.connack = "refused: %s" % (getattr(error, "reason", None) or error.__class__.__name__)
            return False
        # Run by hand until CONNACK: with TLS 1.3 a refused certificate is
        # told by an alert after the handshake, raised on the next read.
        end = now() + wait
        while now() < end and self.connack is None:
            try:
                rc = self.loop(0.1)
            except (OSError, ssl.SSLError) as error:
                self.connack = "refused: %s" % (getattr(error, "reason", None) or error.__class__.__name__)
                return False
            if rc != mqtt.MQTT_ERR_SUCCESS and self.connack is None:
                self.connack = "closed"
                return False
        if self.connack is None:
            self.connack = "no answer"
        if self.connack == "Success":
            self.loop_start()
            return True
        return False

    def finish(self):
        try:
            self.disconnect()
        except Exception:
            pass
        self.loop_stop()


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


def free_block(count, avoid=()):
    """A base port with count free ports above it on 127.0.0.1, below the
    range the kernel picks clients' ports from (a bridge or a client of the
    run could otherwise hold one of them by the time its broker starts)."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            ephemeral = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        ephemeral = 32768
    for _ in range(200):
        base = random.randrange(10000, max(10010, ephemeral - count - 10), 10)
        ports = list(range(base, base + count))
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


def own_by_broker(path, mode=0o400):
    """As on a device: a key the broker's user alone may read."""
    user = pwd.getpwnam("mosquitto")
    os.chown(path, user.pw_uid, user.pw_gid)
    os.chmod(path, mode)


# ------------------------------------------------------------- certificates

class Pki:
    """The fleet CA of the run and the identities it signs, made with the
    script an administrator uses."""

    def __init__(self, folder):
        self.dir = os.path.join(folder, "ca")
        self._run("ca", self.dir)
        # Both names: the devices reach it by address, the other nodes by host name.
        self._run("central", self.dir, "127.0.0.1", "localhost")
        self._run("backoffice", self.dir)
        self.ca = os.path.join(self.dir, "ca.crt")
        self.crl = os.path.join(self.dir, "crl.pem")

    def _run(self, *args):
        result = subprocess.run(["bash", CERT] + list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            raise RuntimeError("fleet-cert.sh %s: %s" % (args[0], result.stdout.decode(errors="replace").strip()))
        return result.stdout.decode().strip()

    def enrol(self, name):
        self._run("device", self.dir, name)
        return self.identity(name)

    def revoke(self, name):
        self._run("revoke", self.dir, name)

    def identity(self, name):
        base = os.path.join(self.dir, "issued", name)
        return (self.ca, base + ".crt", base + ".key")

    def central(self):
        base = os.path.join(self.dir, "issued", "central-127.0.0.1")
        return base + ".crt", base + ".key"


# ------------------------------------------------------------- central side

class Central:
    """Three independent central brokers; a device's bridge uses one of them
    at a time and moves to the next when it fails."""

    # How long a node may take to stop in order before it is killed.
    halt_seconds = 10

    def __init__(self, folder, base, record, pki):
        self.folder = os.path.join(folder, "central")
        self.record = record
        self.pki = pki
        self.nodes = [self.node(i, base + i) for i in range(1, NODES + 1)]

    def node(self, i, port, skip=()):
        """A node's folder and configuration: the package's example with the
        run's paths and port (keys listed in skip left out)."""
        with open(os.path.join(ROOT, "debian", "mosquitto-central.conf")) as f:
            example = "\n".join(line for line in f.read().splitlines() if line.split(" ")[0] not in skip)
        d = os.path.join(self.folder, "n%s" % i)
        os.makedirs(d, exist_ok=True)
        os.chmod(d, 0o755)
        node = {"index": i, "dir": d, "name": "central%s" % i, "port": port, "proc": None}
        with open(os.path.join(d, "mosquitto.conf"), "w") as f:
            f.write(self._config(example, node) if self.pki else
                    "listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n" % node["port"])
            f.write("set_tcp_nodelay true\nlog_dest stderr\nlog_type error\nlog_type warning\n"
                    "log_type notice\nlog_type information\nlog_timestamp_format %H:%M:%S\n")
        return node

    def _config(self, example, node):
        d = node["dir"]
        crt, key = self.pki.central()
        for name, source in (("ca.crt", self.pki.ca), ("central.crt", crt), ("central.key", key),
                             ("crl.pem", self.pki.crl), ("acl", os.path.join(ROOT, "debian", "mosquitto-central.acl"))):
            shutil.copyfile(source, os.path.join(d, name))
            os.chmod(os.path.join(d, name), 0o644)
        own_by_broker(os.path.join(d, "central.key"))
        lines = []
        for line in example.splitlines():
            if line.startswith("listener "):
                line = "listener %d 127.0.0.1" % node["port"]
            lines.append(line.replace("/etc/mosquitto/fleet/", d + "/"))
        return "\n".join(lines) + "\n"

    def deploy_crl(self):
        """As the administrator does after a revocation: the new CRL to every
        node, read again by each (SIGHUP, as systemctl reload sends)."""
        for node in self.nodes:
            shutil.copyfile(self.pki.crl, os.path.join(node["dir"], "crl.pem.new"))
            os.chmod(os.path.join(node["dir"], "crl.pem.new"), 0o644)
            os.replace(os.path.join(node["dir"], "crl.pem.new"), os.path.join(node["dir"], "crl.pem"))
            if node["proc"] is not None:
                node["proc"].signal(signal.SIGHUP)

    def start(self, node):
        node["proc"] = Process(["mosquitto", "-c", os.path.join(node["dir"], "mosquitto.conf")], self.record,
                               os.path.join(node["dir"], "mosquitto.log"), cwd=node["dir"])

    def await_up(self, node, timeout=30):
        end = now() + timeout
        while now() < end:
            if node["proc"] is None or not node["proc"].alive():
                raise RuntimeError("node %s exited; see %s" % (node["name"], node["dir"]))
            try:
                socket.create_connection(("127.0.0.1", node["port"]), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("node %s did not start within %d s" % (node["name"], timeout))

    def form(self):
        for node in self.nodes:
            self.start(node)
        for node in self.nodes:
            self.await_up(node)

    def kill(self, node):
        """As a power cut would: at once."""
        if node["proc"] is not None:
            node["proc"].signal(signal.SIGKILL)
            node["proc"].popen.wait()
            node["proc"] = None

    def halt(self, node):
        if node["proc"] is not None:
            node["proc"].stop(self.halt_seconds)
            node["proc"] = None

    def addresses(self):
        return [("127.0.0.1", n["port"]) for n in self.nodes]

    def pids(self):
        return [n["proc"].pid for n in self.nodes if n["proc"] is not None and n["proc"].alive()]

    def cpu(self):
        """CPU seconds per running node; a node killed since drops out of a
        difference instead of making it negative."""
        return {p: proc_cpu(p) for p in self.pids()}

    def cpu_since(self, before):
        return sum(c - before.get(p, 0.0) for p, c in self.cpu().items())

    def rss(self):
        return sum(proc_memory(p)[0] for p in self.pids())

    def stop(self):
        for node in self.nodes:
            self.halt(node)


RABBIT_BIN = "/usr/lib/rabbitmq/bin"


def group_pids(pgid):
    """Every process of a process group (a node is a script, the Erlang VM and its helpers)."""
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = proc_stat(int(entry))
            if fields and int(fields[2]) == pgid:
                pids.append(int(entry))
    return pids


def own_by(path, user, mode=0o400):
    pw = pwd.getpwnam(user)
    os.chown(path, pw.pw_uid, pw.pw_gid)
    os.chmod(path, mode)


def device_permissions(name):
    """What a device's user may do, as an administrator sets it on enrolment:
    its own session queues, and topics (MQTT's / is the routing key's .)
    under fleet/<its name>/ for writing, there and fleet/all/ for reading."""
    queue = "mqtt-subscription-tallyport-%s(qos0|qos1)" % name
    return ({"configure": "^%s$" % queue, "write": "^(amq\\.topic|%s)$" % queue,
             "read": "^(amq\\.topic|%s)$" % queue},
            {"write": "^%s\\.{username}\\." % PREFIX, "read": "^%s\\.({username}|all)\\." % PREFIX})


BACKOFFICE_PERMISSIONS = ({"configure": "^mqtt-subscription-%s" % BACKOFFICE,
                           "write": "^(amq\\.topic|mqtt-subscription-%s.*)$" % BACKOFFICE,
                           "read": "^(amq\\.topic|mqtt-subscription-%s.*)$" % BACKOFFICE},
                          {"write": "^%s\\." % PREFIX, "read": "^%s\\." % PREFIX})


class RabbitCentral(Central):
    """Three RabbitMQ nodes in one cluster, configured from the package's
    central example (MQTT over mutual TLS only, the user from the
    certificate, topic permissions per device, TLS between the nodes), with
    their own epmd, node names, ports and folders: a rabbitmq-server of the
    machine's own is left alone. Every node reaches every device, so a
    bridge moves only when its node fails."""

    cluster = True
    # A node that leaves its cluster in order takes a while.
    halt_seconds = 60

    def __init__(self, folder, base, dist_base, record, pki, ids):
        self.folder = os.path.join(folder, "central")
        self.record = record
        self.pki = pki
        self.epmd_port = dist_base
        self.epmd = None
        self.hash_name = None
        self.cookie = "FLEET%016d" % random.SystemRandom().randrange(10 ** 16)
        os.makedirs(self.folder, exist_ok=True)
        os.chmod(self.folder, 0o755)
        self.names = ["fleet%d-%d@localhost" % (i, os.getpid()) for i in range(1, NODES + 1)]
        self.nodes = [self.node(i, base + i, dist_base + i) for i in range(1, NODES + 1)]
        # The fleet's users at once (an administrator adds them one by one,
        # as enrol() does; a definitions file is the same for 50).
        users, permissions, topics = [], [], []
        for name in list(ids) + [BACKOFFICE]:
            users.append({"name": name, "password_hash": "", "tags": "",
                          "hashing_algorithm": "rabbit_password_hashing_sha256"})
            res, top = BACKOFFICE_PERMISSIONS if name == BACKOFFICE else device_permissions(name)
            permissions.append(dict(res, user=name, vhost="/"))
            topics.append(dict(top, user=name, vhost="/", exchange="amq.topic"))
        with open(os.path.join(self.folder, "definitions.json"), "w") as f:
            json.dump({"users": users, "vhosts": [{"name": "/"}], "permissions": permissions,
                       "topic_permissions": topics}, f)
        for top, dirs, files in os.walk(self.folder):
            for name in dirs + files:
                path = os.path.join(top, name)
                if not name.endswith(".key"):
                    own_by(path, "rabbitmq", 0o700 if name in dirs else 0o600)
            own_by(top, "rabbitmq", 0o755)

    def node(self, i, port, dist):
        d = os.path.join(self.folder, "n%d" % i)
        os.makedirs(os.path.join(d, "home"), exist_ok=True)
        os.makedirs(os.path.join(d, "crl"), exist_ok=True)
        node = {"index": i, "dir": d, "name": self.names[i - 1], "port": port, "dist": dist, "proc": None}
        with open(os.path.join(d, "home", ".erlang.cookie"), "w") as f:
            f.write(self.cookie)
        own_by(os.path.join(d, "home", ".erlang.cookie"), "rabbitmq", 0o400)
        with open(os.path.join(ROOT, "debian", "rabbitmq-central.conf")) as f:
            example = [line for line in f.read().splitlines() if line and not line.startswith("#")]
        lines = []
        for line in example:
            key = line.split(" = ")[0]
            if key.startswith("cluster_formation.classic_config.nodes."):
                n = int(key.rsplit(".", 1)[1])
                line = "%s = %s" % (key, self.names[n - 1])
            elif key == "mqtt.listeners.ssl.default":
                line = "%s = 127.0.0.1:%d" % (key, port) if self.pki else "mqtt.listeners.tcp.default = 127.0.0.1:%d" % port
            elif key == "mqtt.listeners.tcp" and not self.pki:
                continue
            elif key in ("mqtt.ssl_cert_login", "ssl_cert_login_from") and not self.pki:
                continue
            elif key == "mqtt.allow_anonymous" and not self.pki:
                line = "mqtt.allow_anonymous = true"
            lines.append(line)
        lines += ["load_definitions = %s" % os.path.join(self.folder, "definitions.json"),
                  "log.console = false", "log.file.level = info"]
        with open(os.path.join(d, "rabbitmq.conf"), "w") as f:
            f.write("\n".join(lines) + "\n")
        with open(os.path.join(d, "enabled_plugins"), "w") as f:
            f.write("[rabbitmq_mqtt].\n")
        with open(os.path.join(d, "advanced.config"), "w") as f:
            f.write("[].\n")
        if self.pki:
            crt, key = self.pki.central()
            for name, source in (("ca.crt", self.pki.ca), ("central.crt", crt), ("central.key", key)):
                shutil.copyfile(source, os.path.join(d, name))
                os.chmod(os.path.join(d, name), 0o644)
            own_by(os.path.join(d, "central.key"), "rabbitmq", 0o400)
            for example, name in (("rabbitmq-central.advanced.config", "advanced.config"),
                                  ("rabbitmq-central-dist.config", "dist.config")):
                with open(os.path.join(ROOT, "debian", example)) as f:
                    text = f.read().replace("/etc/rabbitmq/fleet/", d + "/")
                with open(os.path.join(d, name), "w") as f:
                    f.write(text)
            self._crl(node)
        return node

    def _crl(self, node):
        """The CRL under its hash name, replaced at once (read at each handshake)."""
        name = subprocess.run(["openssl", "crl", "-hash", "-noout", "-in", self.pki.crl], check=True,
                              stdout=subprocess.PIPE).stdout.decode().strip() + ".r0"
        target = os.path.join(node["dir"], "crl", name)
        shutil.copyfile(self.pki.crl, target + ".new")
        own_by(target + ".new", "rabbitmq", 0o644)
        os.replace(target + ".new", target)

    def deploy_crl(self):
        for node in self.nodes:
            self._crl(node)

    def env(self, node):
        d = node["dir"]
        dist = ""
        if self.pki:
            dist = "-proto_dist inet_tls -ssl_dist_optfile %s " % os.path.join(d, "dist.config")
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.path.join(d, "home"),
                "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                "ERL_EPMD_PORT": str(self.epmd_port), "ERL_EPMD_ADDRESS": "127.0.0.1",
                "RABBITMQ_NODENAME": node["name"], "RABBITMQ_NODE_IP_ADDRESS": "127.0.0.1",
                "RABBITMQ_DIST_PORT": str(node["dist"]),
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
                "RABBITMQ_CTL_ERL_ARGS": dist.strip(),
                # One scheduler without busy waiting: the machine is shared
                # with the devices.
                "RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS": dist + "+S 1:1 +sbwt none +sbwtdcpu none +sbwtdio none "
                                                       "-kernel inet_dist_use_interface {127,0,0,1}"}

    def ctl(self, *args, node=None, timeout=120):
        """rabbitmqctl as the administrator types it; users and permissions
        are the cluster's, so any running node does."""
        node = node or next((n for n in self.nodes if n["proc"] is not None and n["proc"].alive()), self.nodes[0])
        for attempt in range(3):
            result = subprocess.run([os.path.join(RABBIT_BIN, "rabbitmqctl"), "-n", node["name"]] + list(args),
                                    env=self.env(node), user="rabbitmq", group="rabbitmq", extra_groups=[],
                                    cwd=node["dir"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    timeout=timeout)
            out = result.stdout.decode(errors="replace")
            # The tool's own connection to the node (a TLS handshake of a
            # fresh Erlang VM) may time out on busy cores; the command itself
            # was then not run, and is tried again.
            if result.returncode == 0 or "attempted to contact" not in out:
                break
        if result.returncode != 0:
            raise RuntimeError("rabbitmqctl %s: %s" % (args[0], out.strip()[:600]))
        return out

    def enrol(self, name):
        """A device's user, as docs/fleet.md has the administrator add it."""
        res, top = device_permissions(name)
        self.ctl("add_user", name, "%032x" % random.SystemRandom().getrandbits(128))
        self.ctl("clear_password", name)
        self.ctl("set_permissions", name, res["configure"], res["write"], res["read"])
        self.ctl("set_topic_permissions", name, "amq.topic", top["write"], top["read"])

    def revoke(self, name):
        """Its user deleted: its connections on every node closed, new ones refused."""
        self.ctl("delete_user", name)

    def start_epmd(self):
        if self.epmd is None or not self.epmd.alive():
            self.epmd = Process(["epmd", "-port", str(self.epmd_port), "-address", "127.0.0.1"], self.record,
                                os.path.join(self.folder, "epmd.log"))

    def start(self, node):
        self.start_epmd()
        node["proc"] = Process([os.path.join(RABBIT_BIN, "rabbitmq-server")], self.record,
                               os.path.join(node["dir"], "server.out"), env=self.env(node), cwd=node["dir"],
                               user="rabbitmq", group="rabbitmq", extra_groups=[])

    def await_up(self, node, timeout=240):
        """Until the node has booted with its plugins: the MQTT listener opens last."""
        end = now() + timeout
        while now() < end:
            if node["proc"] is None or not node["proc"].alive():
                raise RuntimeError("node %s exited; see %s" % (node["name"], node["dir"]))
            try:
                socket.create_connection(("127.0.0.1", node["port"]), timeout=1).close()
                return
            except OSError:
                time.sleep(0.2)
        raise RuntimeError("node %s did not start within %d s" % (node["name"], timeout))

    def form(self):
        """The first node alone (on a first start it founds the cluster; on a
        restart it was the last stopped), then the two others together."""
        self.start(self.nodes[0])
        self.await_up(self.nodes[0])
        for node in self.nodes[1:]:
            self.start(node)
        for node in self.nodes[1:]:
            self.await_up(node)

    def running(self):
        out = self.ctl("cluster_status", "--formatter", "json")
        return json.loads(out[out.index("{"):]).get("running_nodes", []) if "{" in out else []

    def pids(self):
        pids = []
        for n in self.nodes:
            if n["proc"] is not None and n["proc"].alive():
                pids += group_pids(n["proc"].pid)
        return pids

    def cpu(self):
        return {p: proc_cpu(p) for p in self.pids()}

    def cpu_since(self, before):
        return sum(c - before.get(p, 0.0) for p, c in self.cpu().items())

    def rss(self):
        return sum(proc_memory(p)[0] for p in self.pids())

    def log(self, node):
        return os.path.join(node["dir"], "log", node["name"] + ".log")

    def stop(self):
        for node in self.nodes[::-1]:
            self.halt(node)
        if self.epmd is not None:
            self.epmd.stop(5)
            self.epmd = None


# ------------------------------------------------------------- device side

TLS_KEYS = ("bridge_cafile", "bridge_certfile", "bridge_keyfile", "bridge_tls_version", "bridge_insecure")


class Device:
    def __init__(self, folder, index, port, central, build, pki, secret, light=False):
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
        self.sets_seen = []          # configuration sets that reached this device's broker
        self.watcher = None
        os.makedirs(os.path.join(self.dir, "bin"), exist_ok=True)
        # The program looks for events.ini beside itself: a link of its own per device
        # (a hard link, so the devices share the program's pages as separate boards would not).
        exe = os.path.join(self.dir, "bin", "tallyport")
        if not light:
            try:
                os.link(os.path.join(build, "src", "tallyport"), exe)
            except OSError:
                shutil.copy2(os.path.join(build, "src", "tallyport"), exe)
        with open(os.path.join(self.dir, "serialnumber"), "w") as f:
            f.write(self.id + "\n")
        # A key of another program kept in the same file: what "/config"
        # makes of it crosses the central link.
        with open(os.path.join(self.dir, "gui.conf"), "w") as f:
            f.write("[gui]\ndeviceId=%s\n\n[mqtt]\nhost=127.0.0.1\nport=%d\n\n[ticketing]\napiToken=%s\n"
                    % (os.path.join(self.dir, "serialnumber"), port, secret))
        # The bridge is the one the package ships, with this device's id, its
        # certificate and the central addresses, the first differing from device to device.
        with open(os.path.join(ROOT, "debian", "mosquitto-bridge.conf")) as f:
            bridge = f.read()
        if pki is not None:
            fleet = os.path.join(self.dir, "fleet")
            os.makedirs(fleet, exist_ok=True)
            os.chmod(fleet, 0o755)
            ca, crt, key = pki.enrol(self.id)
            for source, name in ((ca, "ca.crt"), (crt, "device.crt"), (key, "device.key")):
                shutil.copyfile(source, os.path.join(fleet, name))
                os.chmod(os.path.join(fleet, name), 0o644)
            own_by_broker(os.path.join(fleet, "device.key"))
            bridge = bridge.replace("/etc/mosquitto/fleet/", fleet + "/")
        addresses = central.addresses()
        order = addresses[index % len(addresses):] + addresses[:index % len(addresses)]
        lines = []
        for line in bridge.replace("DEVICE_ID", self.id).splitlines():
            if line.startswith("address "):
                line = "address " + " ".join("%s:%d" % a for a in order)
            elif pki is None and line.split(" ")[0] in TLS_KEYS:
                continue
            lines.append(line)
        with open(os.path.join(self.dir, "mosquitto.conf"), "w") as f:
            f.write("listener %d 127.0.0.1\nallow_anonymous true\nset_tcp_nodelay true\n"
                    "persistence false\nlog_dest stderr\nlog_type error\nlog_type warning\n"
                    "log_type notice\nlog_timestamp_format %%H:%%M:%%S\n\n" % port)
            f.write("\n".join(lines) + "\n")

    def _spawn(self, name, args, record, env=None, stdin=None):
        self.procs[name] = Process(args, record, os.path.join(self.dir, name + ".log"), cwd=self.dir, env=env,
                                   stdin=stdin)
        return self.procs[name]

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
        self.watcher = Link("watch-" + self.id, ("127.0.0.1", self.port), ["#"], self._on_local)

    def _on_local(self, topic, payload, retained):
        t = now()
        with self.lock:
            self.local_messages += 1
            if topic.endswith("/rfid/scanned") or topic.endswith("/barcode/scanned"):
                self.scanned_at = t
            elif topic == "vorn/inspector/audio/play" and self.scanned_at is not None:
                self.latencies.append((t, t - self.scanned_at))
                self.scanned_at = None
            elif topic == "vorn/ui/config/set":
                self.sets_seen.append((t, bytes(payload)))

    def command(self, line):
        sim = self.procs.get("simulator")
        if sim is None or not sim.alive():
            return
        try:
            sim.popen.stdin.write((line + "\n").encode())
            sim.popen.stdin.flush()
        except OSError:
            pass

    def set_local(self, payload):
        """A change made on the device itself (a technician, a maintenance barcode)."""
        return self.watcher.publish("vorn/ui/config/set", json.dumps(payload))

    def pids(self, names=("mosquitto", "tallyport", "simulator")):
        return [self.procs[n].pid for n in names if n in self.procs and self.procs[n].alive()]

    def stop(self):
        if self.watcher is not None:
            self.watcher.close()
        for name in ("simulator", "tallyport", "mosquitto"):
            if name in self.procs:
                self.procs[name].signal(signal.SIGTERM)
        for proc in self.procs.values():
            proc.stop(5)


# ------------------------------------------------------------- back office

class Operator:
    """The back office, connected to every central node: sees every device
    under the prefix, asks what it must know whenever a device's bridge comes
    up, and sets configuration (on every node: each device is on one)."""

    KINDS = ("info", "status", "config")

    def __init__(self, ids, addresses, tls, home=None):
        self.ids = set(ids)
        self.home = home
        self.lock = threading.Lock()
        self.view = {i: {} for i in ids}
        self.counts = {i: 0 for i in ids}
        self.where = {}             # device id: index of the node its bridge is on
        self.bridge_ups = []        # (time, device id)
        self.pending = {}           # device id: (bridge up since, last asked)
        self.foreign = []           # topics seen that no device of the fleet should have made
        # On a cluster every node reaches every device: one connection, to
        # the next node when its own fails; otherwise one on each broker.
        groups = [addresses[::-1]] if home is not None else addresses
        self.links = [Link("%s-%d" % (BACKOFFICE, i), a, ["%s/#" % PREFIX],
                           lambda topic, payload, retained, i=i: self._on_message(i, topic, payload, retained),
                           tls=tls, on_connect=self._on_connect)
                      for i, a in enumerate(groups, 1)]
        self._stop = False
        self._asker = threading.Thread(target=self._ask_again, name="asker", daemon=True)
        self._asker.start()

    def connected(self, timeout):
        end = now() + timeout
        return all(link.connected.wait(max(0.0, end - now())) for link in self.links)

    def close(self):
        self._stop = True
        self._asker.join(5)
        for link in self.links:
            link.close()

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

    def _on_connect(self, link):
        """Bridges that came up while this link was away went unseen: ask
        every device on its node at once."""
        for kind in self.KINDS:
            link.publish("%s/all/vorn/ui/%s/get" % (PREFIX, kind), "{}")
        if self.home is not None:
            # Its only link: bridges that came up before it and whose own
            # subscriptions were not yet in place miss that one request, and
            # no "1" of theirs will come again. Ask each until it answers.
            t = now()
            with self.lock:
                for device in self.ids:
                    self.pending[device] = (t, t)

    def publish(self, topic, payload):
        for link in self.links:
            link.publish(topic, payload)

    def ask(self, device):
        for kind in self.KINDS:
            self.publish("%s/%s/vorn/ui/%s/get" % (PREFIX, device, kind), "{}")

    def set_device(self, device, payload):
        self.publish("%s/%s/vorn/ui/config/set" % (PREFIX, device), json.dumps(payload))

    def set_all(self, payload):
        self.publish("%s/all/vorn/ui/config/set" % PREFIX, json.dumps(payload))

    def _on_message(self, node, topic, payload, retained):
        parts = topic.split("/")
        t = now()
        if len(parts) < 3:
            return
        device = parts[1]
        with self.lock:
            if device == "all":
                return
            if device not in self.ids:
                self.foreign.append(topic)
                return
            self.counts[device] += 1
            kind = None
            if parts[2:] == ["bridge"]:
                kind = "bridge"
            elif parts[2:4] == ["vorn", "ui"] and len(parts) == 5 and parts[4] in self.KINDS:
                kind = parts[4]
            elif parts[2:] == ["vorn", "ui", "config", "set"]:
                kind = "set"
            if kind is None:
                return
            try:
                value = payload.decode() if kind == "bridge" else json.loads(payload.decode() or "null")
            except ValueError:
                value = None
            self.view[device][kind] = (t, value, retained)
            ask = kind == "bridge" and value == "1" and not retained
            if kind == "bridge" and value == "1":
                self.where[device] = node if self.home is None else self.home[device]
                # A retained one came up before this link did: its time is
                # an upper bound.
                self.bridge_ups.append((t, device))
            if ask:
                self.pending[device] = (t, t)
        if ask:
            self.ask(device)

    def complete(self, since, check_config=None, among=None):
        """Devices whose info, status (in service) and configuration were all
        seen since a time (so their bridge is up); with the time the last of
        them arrived."""
        done = {}
        with self.lock:
            for device, seen in self.view.items():
                if among is not None and device not in among:
                    continue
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
            return self.view[device].get("config")

    def ups_since(self, since):
        with self.lock:
            return [(t, d) for t, d in self.bridge_ups if t >= since]


# ------------------------------------------------------------- the run

class Fleet:
    def __init__(self, args):
        self.args = args
        self.locked = not args.open
        self.build = os.path.abspath(args.build)
        self.folder = os.path.join(self.build, "fleet", "run-%d" % os.getpid())
        os.makedirs(self.folder)
        os.chmod(self.folder, 0o755)
        os.chmod(os.path.dirname(self.folder), 0o755)
        self.record = Record(self.folder)
        self.rng = random.Random(args.seed)
        self.pki = None
        self.central = None
        self.devices = []
        self.operator = None
        self.capture = None
        self.flow_on = False
        self.flow_pace = args.pace
        self.failures = []
        self.pin = "%06d" % self.rng.randrange(10 ** 6)
        self.secret = "tok%012d" % self.rng.randrange(10 ** 12)

    def figure(self, name, text):
        say("  %-46s %s" % (name, text))

    def check(self, name, ok, text):
        say("  %-46s %s%s" % (name, text, "" if ok else "   <-- FAILED"))
        if not ok:
            self.failures.append(name)

    # --- passenger flow, driven here so that idle and busy phases are ours
    def _flow(self):
        rng = random.Random(self.args.seed + 1)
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

    def wait_complete(self, since, timeout, check_config=None, among=None):
        want = len(among) if among is not None else len(self.devices)
        end = now() + timeout
        while now() < end:
            done = self.operator.complete(since, check_config, among)
            if len(done) == want:
                return done
            time.sleep(0.1)
        return self.operator.complete(since, check_config, among)

    def resources(self, seconds):
        pids = {d.id: d.pids() for d in self.devices}
        by_name = {"mosquitto": [], "tallyport": [], "simulator": []}
        cpu0 = {p: proc_cpu(p) for ps in pids.values() for p in ps}
        central0 = self.central.cpu()
        wall0 = now()
        time.sleep(seconds)
        wall = now() - wall0
        for d in self.devices:
            for name in by_name:
                proc = d.procs.get(name)
                if proc is None or not proc.alive():
                    continue
                rss, pss = proc_memory(proc.pid)
                by_name[name].append((rss, pss, (proc_cpu(proc.pid) - cpu0.get(proc.pid, 0)) / wall))
        return by_name, self.central.cpu_since(central0) / wall, self.central.rss()

    def start_capture(self):
        """The central listeners' traffic as anyone on the path would see it."""
        path = os.path.join(self.folder, "central.pcap")
        # With a cluster, the links between its nodes too: they carry what
        # crosses nodes.
        ports = " or ".join("tcp port %d" % p for n in self.central.nodes for p in (n["port"], n.get("dist"))
                            if p is not None)
        self.capture = (Process(["tcpdump", "-i", "lo", "-n", "-U", "-Z", "root", "-w", path, ports], self.record,
                                os.path.join(self.folder, "tcpdump.log")), path)
        end = now() + 10
        while now() < end and not os.path.exists(path):
            time.sleep(0.05)
        time.sleep(0.5)

    def stop_capture(self):
        if self.capture is None:
            return None
        proc, path = self.capture
        proc.stop(5)
        self.capture = None
        with open(path, "rb") as f:
            return f.read()

    def run(self):
        a = self.args
        started = now()
        say("fleet: %d devices, %s, central %s, seed %d, run folder %s" % (
            a.devices, "locked (mutual TLS, permissions)" if self.locked else "open (plain MQTT)", a.central,
            a.seed, self.folder))
        ports = free_block(NODES + 2)
        dist_base = free_block(NODES + 1, avoid=range(ports, ports + NODES + 2))
        device_base = free_block(a.devices, avoid=list(range(ports, ports + NODES + 2)) +
                                 list(range(dist_base, dist_base + NODES + 1)))
        self.storm_port = ports + NODES + 1
        if self.locked:
            t = now()
            self.pki = Pki(self.folder)
        if a.central == "rabbitmq":
            # REVOKED1 has a user: its certificate alone must keep it out.
            # The full run enrols INTRUDER1 with the administrator's commands;
            # the short one has it from the start (each command is an Erlang
            # VM of its own, many seconds on busy cores).
            names = ["FLEET%04d" % (i + 1) for i in range(a.devices)] + ["REVOKED1"]
            self.central = RabbitCentral(self.folder, ports, dist_base, self.record, self.pki,
                                         names + (["INTRUDER1"] if a.locks_only else []))
        else:
            self.central = Central(self.folder, ports, self.record, self.pki)
        self.devices = [Device(self.folder, i + 1, device_base + i, self.central, self.build, self.pki, self.secret,
                               light=a.locks_only)
                        for i in range(a.devices)]
        if self.locked:
            self.figure("fleet CA and %d device certificates" % a.devices, "%.1f s" % (now() - t))
        self.start_capture()
        t = now()
        self.central.form()
        if a.central == "rabbitmq":
            self.figure("central cluster formed", "%s running, %.1f s" % (
                len(self.central.running()), now() - t))
        rss_empty = self.central.rss()
        ids = [d.id for d in self.devices]
        tls = self.pki.identity(BACKOFFICE) if self.locked else None
        home = ({d.id: d.index % NODES + 1 for d in self.devices}
                if getattr(self.central, "cluster", False) else None)
        self.operator = Operator(ids, self.central.addresses(), tls, home)
        if not self.operator.connected(30):
            raise RuntimeError("the back office cannot reach every central node")
        if a.locks_only:
            self.locks_only()
            say("\nfleet: run time %.0f s" % (now() - started))
            if self.failures:
                raise RuntimeError("failed: " + ", ".join(self.failures))
            return

        # ---- discovery
        say("\n== discovery")
        t0 = now()
        cpu0 = self.central.cpu()
        for d in self.devices:
            d.start_broker(self.record)
        time.sleep(0.5)
        for d in self.devices:
            d.watch()
            d.start_program(self.record)
            d.start_simulator(self.record)
        done = self.wait_complete(t0, a.timeout)
        self.check("devices seen centrally", len(done) == len(self.devices), "%d of %d" % (
            len(done), len(self.devices)))
        if done:
            self.figure("start to all info/status/config", "%.1f s (first %.1f s, median %.1f s)" % (
                max(done.values()) - t0, min(done.values()) - t0, percentile([v - t0 for v in done.values()], 50)))
        missing = sorted(set(ids) - set(done))
        if missing:
            say("  not seen: " + " ".join(missing[:20]))
        time.sleep(2)
        per_connection = (self.central.rss() - rss_empty) / max(1, len(done))
        self.figure("central memory per bridge connection", "%.0f KiB (%d nodes %.1f MiB empty, %.1f MiB now)" % (
            per_connection, NODES, rss_empty / 1024, self.central.rss() / 1024))
        cpu = self.central.cpu_since(cpu0)
        self.figure("central CPU for discovery", "%.2f s (%.1f ms per device)" % (cpu, cpu * 1000 / max(1, len(done))))

        self._flow_stop = False
        flow = threading.Thread(target=self._flow, daemon=True)
        flow.start()
        try:
            self.scenarios()
            self.storm()
            if self.locked:
                self.locks()
            else:
                self.open_exposure()
        finally:
            self._flow_stop = True
            flow.join(5)
        say("\nfleet: run time %.0f s" % (now() - started))
        if self.failures:
            raise RuntimeError("failed: " + ", ".join(self.failures))

    def rate_window(self, seconds):
        local0 = {d.id: d.local_messages for d in self.devices}
        with self.operator.lock:
            central0 = dict(self.operator.counts)
        time.sleep(seconds)
        local = sum(d.local_messages - local0[d.id] for d in self.devices) / seconds / len(self.devices)
        with self.operator.lock:
            central = sum(self.operator.counts[i] - central0[i] for i in central0) / seconds / len(self.devices)
        return local, central

    def burst(self, label, since, moved, cpu0):
        """Connection times and central CPU of a reconnection burst: from since
        to the last of the moved bridges up again."""
        ups = {}
        for t, d in self.operator.ups_since(since):
            if d in moved and d not in ups:
                ups[d] = t - since
        cpu = self.central.cpu_since(cpu0)
        if ups:
            self.figure("%s: bridges up (first/median/last)" % label, "%.1f / %.1f / %.1f s (%d of %d)" % (
                min(ups.values()), percentile(list(ups.values()), 50), max(ups.values()), len(ups), len(moved)))
        self.figure("%s: central CPU" % label, "%.2f s (%.1f ms per reconnection)" % (
            cpu, cpu * 1000 / max(1, len(ups))))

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
        self.figure("idle central side", "RSS %.1f MiB, CPU %.2f %% of a core (%d nodes)" % (
            central_rss / 1024, central_cpu * 100, NODES))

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

        self.flow_pace = a.pace
        time.sleep(2)
        base0 = now()
        time.sleep(a.window)
        self.figure("feedback latency, normal (1/%.0f s)" % a.pace, spread(self.latencies(base0, now())))

        # ---- fleet-wide configuration change, and a PIN set on one device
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
        self.check("devices applied and republished", len(applied) == n, "%d of %d" % (len(applied), n))
        self.figure("time to applied and republished", spread(list(applied.values())))
        self.figure("push: central messages per device", "%.2f (+ 1 broadcast per node)" % (push_msgs / n))
        target = devices[-1]
        t1 = now()
        self.operator.set_device(target.id, {"gui": {"settingsPin": self.pin}})
        end = t1 + 20
        while now() < end and not any(t >= t1 for t, _ in target.sets_seen):
            time.sleep(0.05)
        self.check("a PIN set to one device reaches it", any(t >= t1 for t, _ in target.sets_seen),
                   "%s (set 1 device)" % ("yes" if any(t >= t1 for t, _ in target.sets_seen) else "no"))
        time.sleep(2)

        # ---- a fleet-wide set that would leave every device unreachable
        say("\n== a fleet-wide set of the connection and an empty PIN")
        t2 = now()
        self.operator.set_all({"mqtt": {"port": 1}, "gui": {"settingsPin": ""}})
        time.sleep(3)
        reach_t = self.reachability(t2, 60)
        self.check("devices that still answer", reach_t is not None,
                   "all, %.1f s after the set" % reach_t if reach_t is not None else "not all")
        t3 = now()
        end = t3 + 20
        own = {}
        while now() < end and len(own) < n:
            for d in devices:
                entry = self.operator.config_seen(d.id)
                if entry is not None and entry[0] >= t3 and isinstance(entry[1], dict):
                    own[d.id] = str(entry[1].get("mqtt", {}).get("port")) == str(d.port)
                elif d.id not in own and int((now() - t3) * 4) % 8 == 0:
                    self.operator.publish("%s/%s/vorn/ui/config/get" % (PREFIX, d.id), "{}")
            time.sleep(0.25)
        self.check("devices that kept their own broker port", len(own) == n and all(own.values()),
                   "%d of %d" % (sum(own.values()), n))

        # ---- one central node killed and restarted
        say("\n== a central node killed and restarted")
        victim = self.central.nodes[0]
        with self.operator.lock:
            moved = {d for d, node in self.operator.where.items() if node == victim["index"]}
        changed = {}
        cpu0 = self.central.cpu()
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
        self.figure("bridges on the killed node", "%d of %d" % (len(moved), n))
        self.check("all devices answer again", reach_t is not None,
                   "after %.1f s" % reach_t if reach_t is not None else "not all")
        self.burst("after the kill", t_kill, moved, cpu0)
        end = now() + a.timeout
        while now() < end:
            missing = [d.id for d in devices if not check_local(d.id, (self.operator.config_seen(d.id) or (0, None))[1])]
            if not missing:
                break
            time.sleep(0.1)
        self.check("changes made meanwhile seen centrally", not missing, "%d of %d%s" % (
            n - len(missing), n, "" if not missing else " (missing " + " ".join(missing[:10]) + ")"))
        t = now()
        self.central.start(victim)
        self.central.await_up(victim)
        self.figure("killed node back after", "%.2f s" % (now() - t))
        lat = self.latencies(t_kill, now())
        self.figure("feedback latency during the failover", spread(lat))
        counts = self.validations(t_kill, now())
        self.figure("validations during it", "%d (every device: %s)" % (
            sum(counts.values()), "yes" if all(counts.values()) else "no"))

        # ---- the whole central side gone
        say("\n== the whole central side gone for %d s" % a.outage)
        time.sleep(3)
        t_down = now()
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
        self.central.form()
        self.figure("central side back after", "%.2f s" % (now() - t_up))
        rss_empty = self.central.rss()
        cpu0 = self.central.cpu()
        done = self.wait_complete(t_up, a.timeout, check_local)
        self.check("central view complete again", len(done) == n, "%d of %d devices, %s after the restart" % (
            len(done), n, "%.1f s" % (max(done.values()) - t_up) if done else "-"))
        if len(done) < n:
            say("  not complete: " + " ".join(sorted(set(d.id for d in devices) - set(done))[:20]))
        self.burst("after the outage", t_up, set(d.id for d in devices), cpu0)
        self.figure("central memory per bridge connection", "%.0f KiB" % (
            (self.central.rss() - rss_empty) / max(1, len(done))))
        lat = self.latencies(t_up, now())
        self.figure("feedback latency while it came back", spread(lat))

    def storm(self):
        """What a storm of connections costs one node, without the device
        stacks around: clients connecting all at once, as a whole fleet's
        bridges would after an outage, each kept open. The clients run on the
        same cores, so the times are an upper bound; the node's CPU is its own."""
        a = self.args
        if a.storm <= 0:
            return
        say("\n== a storm of %d connections on one node" % a.storm)
        cluster = getattr(self.central, "cluster", False)
        if cluster:
            # A node of the cluster, as the fleet's bridges would find it; the
            # clients are the back office's identity, whose permissions take
            # any client id of its own (a client id is registered by the whole
            # cluster, so its CPU is the three nodes').
            node = self.central.nodes[-1]
            tls = self.pki.identity(BACKOFFICE) if self.locked else None
            name = BACKOFFICE + "-storm"
            pids = lambda: group_pids(node["proc"].pid)
            cpu_of = lambda: sum(self.central.cpu().values())
        else:
            # A node of its own, configured as the others but for the client
            # ids: the storm's clients share one certificate, which there would
            # take each other's sessions over.
            node = self.central.node("storm", self.storm_port, skip=("use_username_as_clientid",))
            self.central.start(node)
            self.central.await_up(node)
            tls = self.pki.identity(self.devices[0].id) if self.locked else None
            name = "storm"
            pids = lambda: [node["proc"].pid]
            cpu_of = lambda: proc_cpu(node["proc"].pid)
        address = ("127.0.0.1", node["port"])
        clients, times, lock = [], [], threading.Lock()
        rss0, cpu0 = sum(proc_memory(p)[0] for p in pids()), cpu_of()

        def one(k):
            c = mqtt.Client(client_id="%s-%d-%d" % (name, os.getpid(), k), clean_session=True)
            if tls is not None:
                c.tls_set(ca_certs=tls[0], certfile=tls[1], keyfile=tls[2], tls_version=ssl.PROTOCOL_TLS_CLIENT)
            got = threading.Event()
            c.on_connect = lambda client, userdata, flags, rc: rc == 0 and got.set()
            t = now()
            try:
                c.connect(address[0], address[1], keepalive=120)
            except (OSError, ssl.SSLError):
                return
            c.loop_start()
            if got.wait(30):
                with lock:
                    times.append(now() - t)
            with lock:
                clients.append(c)

        t0 = now()
        threads = [threading.Thread(target=one, args=(k,)) for k in range(a.storm)]
        for th in threads:
            th.start()
        for th in threads:
            th.join()
        wall = now() - t0
        time.sleep(1)
        rss1, cpu1 = sum(proc_memory(p)[0] for p in pids()), cpu_of()
        self.figure("connected", "%d of %d in %.1f s" % (len(times), a.storm, wall))
        self.figure("connection time (TCP%s, CONNACK)" % (", TLS" if tls else ""), spread(times))
        self.figure("cluster CPU" if cluster else "node CPU", "%.2f s (%.2f ms per connection)" % (
            cpu1 - cpu0, (cpu1 - cpu0) * 1000 / max(1, len(times))))
        self.figure("node memory per connection", "%.0f KiB" % ((rss1 - rss0) / max(1, len(times))))
        for c in clients:
            c.disconnect()
            c.loop_stop()
        if not cluster:
            self.central.halt(node)

    def open_exposure(self):
        """What the open run puts on the central link, for comparison."""
        say("\n== what the central link carries in clear")
        data = self.stop_capture() or b""
        self.figure("capture of the central listeners", "%d KiB" % (len(data) // 1024))
        for label, needle in self.needles():
            self.figure("  %s" % label, "found" if needle in data else "not found")

    def needles(self):
        return [("the PIN set remotely", self.pin.encode()),
                ("the other program's token", self.secret.encode()),
                ("\"settingsPin\"", b"settingsPin"),
                ("configuration text (\"displayOffMin\")", b"displayOffMin"),
                ("topic names (\"vorn/ui/config\")", b"vorn/ui/config")]

    def locks_cluster(self):
        """The locks on the RabbitMQ cluster: what it refuses it answers by
        closing the connection."""
        say("\n== the locks")
        devices = self.devices
        first, other = devices[0], devices[-1]
        addresses = self.central.addresses()
        v311 = mqtt.MQTTv311
        t0 = now()
        intruder_id = self.pki.enrol("INTRUDER1")
        if not self.args.locks_only:
            t = now()
            self.central.enrol("INTRUDER1")
            self.figure("a device enrolled centrally (4 commands)", "%.1f s" % (now() - t))
        cid = "tallyport-INTRUDER1"
        payload = json.dumps({"gui": {"displayOffMin": 99}})

        # An enrolled device's own certificate used to reach another device
        # and the whole fleet: each try on a connection of its own, since the
        # first refusal ends it.
        tries = [("publish on %s's config/set" % other.id, "pub", "%s/%s/vorn/ui/config/set" % (PREFIX, other.id)),
                 ("publish on fleet/all/", "pub", "%s/all/vorn/ui/config/set" % PREFIX),
                 ("publish as %s (its info)" % other.id, "pub", "%s/%s/vorn/ui/info" % (PREFIX, other.id)),
                 ("subscribe to %s's prefix" % other.id, "sub", "%s/%s/#" % (PREFIX, other.id)),
                 ("subscribe to #", "sub", "#")]
        received = []
        for i, (label, kind, topic) in enumerate(tries):
            intruder = Probe("intruder", client_id=cid, protocol=v311)
            ok = intruder.attempt(addresses[i % len(addresses)], intruder_id)
            if not ok:
                self.check(label, False, "could not connect: %s" % intruder.connack)
                continue
            t = now()
            if kind == "pub":
                mid = intruder.publish(topic, payload, qos=1).mid
            else:
                intruder.subscribe(topic, 1)
            end = now() + 5
            while now() < end and not intruder.closed:
                time.sleep(0.02)
            answered = (intruder.puback.get(mid) is not None) if kind == "pub" else bool(intruder.suback)
            self.check(label, intruder.closed and not answered, "%s, %s" % (
                "answered" if answered else "no answer",
                "disconnected after %.0f ms" % ((intruder.closed_at - t) * 1000) if intruder.closed
                else "still connected"))
            received += [r for r in intruder.received if not r.startswith("%s/INTRUDER1/" % PREFIX)]
            intruder.finish()
        intruder = Probe("intruder", client_id=cid, protocol=v311)
        intruder.attempt(addresses[0], intruder_id)
        intruder.subscribe("%s/INTRUDER1/#" % PREFIX, 1)
        mid = intruder.publish("%s/INTRUDER1/probe" % PREFIX, "own", qos=1).mid
        time.sleep(1.5)
        self.check("publish under its own prefix", intruder.puback.get(mid) is not None and not intruder.closed,
                   "%s, %s" % ("answered" if intruder.puback.get(mid) is not None else "no answer",
                               "disconnected" if intruder.closed else "still connected"))
        received += [r for r in intruder.received if not r.startswith("%s/INTRUDER1/" % PREFIX)]
        intruder.finish()
        self.operator.ask(other.id)
        time.sleep(2)
        reached = [s for t, s in other.sets_seen if t >= t0 and b"99" in s]
        self.check("of it reached %s" % other.id, not reached, "%d sets" % len(reached))
        self.check("messages of others received", not received, "%d" % len(received))

        # The same certificate with the other device's client id: refused,
        # but the broker lets the new id go first and closes the other's
        # connection (its bridge comes back by itself).
        t1 = now()
        thief = Probe("thief", client_id="tallyport-%s" % other.id, protocol=v311)
        ok = thief.attempt(addresses[0], intruder_id)
        thief.finish()
        back = self.bridges_up(t1, {other.id}, 15)
        bounced = [t for t, d in self.operator.ups_since(t1) if d == other.id]
        self.figure("its connection as tallyport-%s" % other.id, "%s; %s's bridge %s" % (
            "accepted" if ok else "refused (%s)" % thief.connack, other.id,
            "knocked off, up again after %.1f s" % (min(bounced) - t1) if bounced else "stayed up"))
        self.check("%s's bridge after that" % other.id, back == {other.id} or not bounced,
                   "up" if back == {other.id} or not bounced else "down")

        # Identities the central side must refuse before a word of MQTT.
        say("")
        self.pki.enrol("REVOKED1")
        self.pki.revoke("REVOKED1")
        self.central.deploy_crl()
        other_ca = Pki(os.path.join(self.folder, "other"))
        for label, tls in (("a revoked certificate (its user kept)", self.pki.identity("REVOKED1")),
                           ("%s signed by another CA" % first.id, (self.pki.ca,) + other_ca.enrol(first.id)[1:]),
                           ("no certificate", (self.pki.ca, None, None)),
                           ("plain MQTT on the TLS port", None)):
            probe = Probe("refused", client_id="tallyport-%s" % first.id if tls else None, protocol=v311)
            ok = probe.attempt(addresses[1], tls)
            self.check(label, not ok, probe.connack if ok else "refused (%s)" % probe.connack)
            probe.finish()

        # A device revoked in service: the new CRL on every node (read at the
        # next handshake) and its user deleted (its connection closed on
        # whichever node it is).
        say("")
        victim = devices[len(devices) // 2]
        others = {d.id for d in devices} - {victim.id}
        log = os.path.join(victim.dir, "mosquitto.log")
        offset = os.path.getsize(log)
        t = now()
        self.pki.revoke(victim.id)
        self.central.deploy_crl()
        t_delete = now()
        self.central.revoke(victim.id)
        took, t_delete = now() - t_delete, now()
        cut = None
        end = now() + 15
        while now() < end and cut is None:
            with open(log, errors="replace") as f:
                f.seek(offset)
                tail = f.read()
            if "Connecting bridge" in tail or "Socket error on client" in tail or "Client local." in tail:
                cut = max(0.0, now() - t_delete)
            time.sleep(0.1)
        time.sleep(10)
        ups = [d for _, d in self.operator.ups_since(t) if d == victim.id]
        bounced = {d for _, d in self.operator.ups_since(t) if d in others}
        with open(log, errors="replace") as f:
            f.seek(offset)
            tail = f.read()
        self.check("%s revoked in service" % victim.id, cut is not None and not ups,
                   "%s; %d tries refused since" % (
                       "cut %.1f s after delete_user (which took %.1f s)" % (cut, took)
                       if cut is not None else "not cut",
                       tail.count("Connecting bridge")))
        self.check("the other devices meanwhile", not bounced, "%d reconnected" % len(bounced))

        # What crossed the central link and between the nodes.
        say("")
        data = self.stop_capture() or b""
        self.check("capture of the central listeners and links", len(data) > 16 * 1024,
                   "%d KiB" % (len(data) // 1024))
        for label, needle in self.needles():
            self.check("  %s" % label, needle not in data, "found" if needle in data else "not found")

    def locks(self):
        if getattr(self.central, "cluster", False):
            return self.locks_cluster()
        say("\n== the locks")
        devices = self.devices
        first, other = devices[0], devices[-1]
        addresses = self.central.addresses()
        with self.operator.lock:
            node_of_other = self.operator.where.get(other.id, 1)
        address = addresses[node_of_other - 1]

        # A device's own certificate used to reach another device and the
        # whole fleet, on the node the other device's bridge is on.
        t0 = now()
        intruder_id = self.pki.enrol("INTRUDER1")
        intruder = Probe("intruder")
        ok = intruder.attempt(address, intruder_id)
        self.check("an enrolled device's certificate connects", ok, intruder.connack)
        intruder.subscribe([("%s/%s/#" % (PREFIX, other.id), 1), ("#", 1)])
        time.sleep(0.5)
        mids = {}
        for topic in ("%s/%s/vorn/ui/config/set" % (PREFIX, other.id), "%s/all/vorn/ui/config/set" % PREFIX,
                      "%s/%s/vorn/ui/info" % (PREFIX, other.id)):
            mids[topic] = intruder.publish(topic, json.dumps({"gui": {"displayOffMin": 99}}), qos=1).mid
        own = intruder.publish("%s/INTRUDER1/probe" % PREFIX, "own", qos=1).mid
        self.operator.ask(other.id)
        time.sleep(3)
        codes = {t: intruder.puback.get(m) for t, m in mids.items()}
        self.check("publishes under another prefix or fleet/all/", all(c == 0x87 for c in codes.values()),
                   "answered %s" % ", ".join("0x%02x" % c if c is not None else "none" for c in codes.values()))
        self.check("publish under its own prefix", intruder.puback.get(own) == 0, "answered 0x%02x" % (
            intruder.puback.get(own, 0xff)))
        reached = [s for t, s in other.sets_seen if t >= t0 and b"99" in s]
        self.check("of it reached %s" % other.id, not reached, "%d sets" % len(reached))
        received = [t for t in intruder.received
                    if not (t.startswith("%s/INTRUDER1/" % PREFIX) or t.startswith("%s/all/" % PREFIX))]
        self.check("messages of others received", not received, "%d (subscribed to fleet/%s/# and #)" % (
            len(received), other.id))
        # The broker's own authorisation answers and drops what it refuses;
        # it does not close the connection.
        self.figure("intruder disconnected", "yes" if intruder.closed else "no (refused, still connected)")
        intruder.finish()

        # The same certificate with the other device's client id: the id is
        # replaced by the certificate's name, so the other bridge stays.
        t1 = now()
        thief = Probe("thief", client_id="tallyport-%s" % other.id)
        ok = thief.attempt(address, intruder_id)
        time.sleep(4)
        bounced = [d for t, d in self.operator.ups_since(t1) if d == other.id]
        self.check("its connection as tallyport-%s" % other.id, not bounced, "%s; %s's bridge %s" % (
            "accepted" if ok else "refused", other.id, "stayed up" if not bounced else "was taken over"))
        thief.finish()

        # Identities the central side must refuse before a word of MQTT.
        say("")
        self.pki.enrol("REVOKED1")
        self.pki.revoke("REVOKED1")
        self.central.deploy_crl()
        other_ca = Pki(os.path.join(self.folder, "other"))
        time.sleep(1)
        for label, tls in (("a revoked certificate", self.pki.identity("REVOKED1")),
                           ("%s signed by another CA" % first.id, (self.pki.ca,) + other_ca.enrol(first.id)[1:]),
                           ("no certificate", (self.pki.ca, None, None)),
                           ("plain MQTT on the TLS port", None)):
            probe = Probe("refused")
            ok = probe.attempt(addresses[0], tls)
            self.check(label, not ok, probe.connack if ok else "refused (%s)" % probe.connack)
            probe.finish()

        # A device revoked in service: its bridge is refused on every node
        # once the CRL is in place and the node it is on has been restarted.
        say("")
        victim = devices[len(devices) // 2]
        with self.operator.lock:
            node_index = self.operator.where.get(victim.id, 1)
        offsets = [os.path.getsize(os.path.join(n["dir"], "mosquitto.log")) for n in self.central.nodes]
        self.pki.revoke(victim.id)
        self.central.deploy_crl()
        node = self.central.nodes[node_index - 1]
        with self.operator.lock:
            moved = {d for d, i in self.operator.where.items() if i == node_index and d != victim.id}
        t = now()
        self.central.kill(node)
        self.central.start(node)
        self.central.await_up(node)
        back = self.bridges_up(t, moved, self.args.timeout)
        self.check("the others on its node back", back == moved, "%d of %d" % (len(back), len(moved)))
        time.sleep(10)
        ups = [d for _, d in self.operator.ups_since(t) if d == victim.id]
        log = ""
        for n, offset in zip(self.central.nodes, offsets):
            with open(os.path.join(n["dir"], "mosquitto.log"), errors="replace") as f:
                f.seek(offset)
                log += f.read()
        self.check("%s revoked in service" % victim.id, not ups, "%s; %d refused handshakes logged centrally" % (
            "refused on every node" if not ups else "came back", log.count("certificate verify failed")))

        # What crossed the central link.
        say("")
        data = self.stop_capture() or b""
        self.check("capture of the central listeners", len(data) > 16 * 1024, "%d KiB" % (len(data) // 1024))
        for label, needle in self.needles():
            self.check("  %s" % label, needle not in data, "found" if needle in data else "not found")

    def bridges_up(self, since, among, timeout):
        end = now() + timeout
        while True:
            up = {d for _, d in self.operator.ups_since(since) if d in among}
            if up == set(among) or now() >= end:
                return up
            time.sleep(0.1)

    def locks_only(self):
        """The locks alone, on light devices (their broker and bridge, no
        program): the configuration the program would publish is published on
        the device's broker in its place."""
        ids = [d.id for d in self.devices]
        t0 = now()
        for d in self.devices:
            d.start_broker(self.record)
        time.sleep(0.3)
        for d in self.devices:
            d.watch()
        up = self.bridges_up(t0, set(ids), 30)
        self.check("bridges up", len(up) == len(ids), "%d of %d in %.1f s" % (len(up), len(ids), now() - t0))
        target = self.devices[-1]
        t1 = now()
        for d in self.devices:
            d.watcher.connected.wait(5)
            d.watcher.publish("vorn/ui/config", json.dumps({"gui": {"displayOffMin": 7},
                                                             "ticketing": {"apiToken": self.secret}}))
        # A bridge says it is up before its subscriptions are in place: the
        # set is sent again until it is there, as a back office would.
        end, sent = now() + 10, 0.0
        while now() < end and not (any(t >= t1 for t, _ in target.sets_seen)
                                   and all(self.operator.config_seen(i) for i in ids)):
            if now() - sent >= 1.0:
                self.operator.set_device(target.id, {"gui": {"settingsPin": self.pin}})
                sent = now()
            time.sleep(0.05)
        arrived = any(t >= t1 for t, _ in target.sets_seen)
        seen = sum(1 for i in ids if self.operator.config_seen(i))
        self.check("sets and configurations crossed", arrived and seen == len(ids),
                   "the set %s, %d of %d configurations seen centrally" % (
                       "arrived" if arrived else "did not arrive", seen, len(ids)))
        self.locks()

    def reachability(self, since, timeout):
        """Seconds from since until every device answered a status request."""
        end = now() + timeout
        while now() < end:
            t = now()
            for d in self.devices:
                self.operator.publish("%s/%s/vorn/ui/status/get" % (PREFIX, d.id), "{}")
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
        if self.capture is not None:
            self.capture[0].stop(5)
        if self.central is not None:
            self.central.stop()
        sweep(self.folder, self.args.keep)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--devices", type=int, default=None, help="50, or 6 with --locks-only")
    parser.add_argument("--open", action="store_true", help="plain MQTT, no certificates, no permissions")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--pace", type=float, default=6.0, help="seconds between passengers per device")
    parser.add_argument("--busy-pace", type=float, default=2.0, help="the same at a busy stop")
    parser.add_argument("--window", type=float, default=20.0, help="seconds of each measurement")
    parser.add_argument("--outage", type=float, default=60.0, help="seconds without a central side")
    parser.add_argument("--storm", type=int, default=200, help="connections of the storm on one node (0: none)")
    parser.add_argument("--timeout", type=float, default=300.0, help="longest wait for a scenario")
    parser.add_argument("--seed", type=int, default=None, help="replays a run's passengers, PIN and ports")
    parser.add_argument("--locks-only", action="store_true",
                        help="the locks alone, on a few devices without the program (the suite's short run)")
    parser.add_argument("--central", choices=("rabbitmq", "mosquitto"), default="rabbitmq",
                        help="a cluster of three RabbitMQ nodes, or three separate mosquitto brokers")
    parser.add_argument("--keep", action="store_true", help="keep the run folder (logs)")
    parser.add_argument("--sweep", metavar="FOLDER", help="stop what a killed run left and remove its folder")
    args = parser.parse_args()
    if args.sweep:
        sweep(args.sweep, args.keep)
        return 0
    if args.devices is None:
        args.devices = 6 if args.locks_only else 50
    if args.locks_only:
        if args.open:
            parser.error("--locks-only tries the locks; --open has none")
        # What it needs besides the suite's packages: root (keys owned by the
        # brokers' user, tcpdump) and tcpdump; without them it is skipped.
        if os.geteuid() != 0 or shutil.which("tcpdump") is None:
            say("fleet: skipped: the locks need root and tcpdump")
            return 77
        if args.central == "rabbitmq" and not os.path.exists(os.path.join(RABBIT_BIN, "rabbitmq-server")):
            say("fleet: skipped: the central cluster needs rabbitmq-server")
            return 77
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(10 ** 6)
    random.seed(args.seed)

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
        say("fleet: everything started was stopped (seed %d)" % args.seed)


if __name__ == "__main__":
    sys.exit(main())
