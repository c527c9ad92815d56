#!/usr/bin/env bash
# The fleet's certificate authority, kept in one folder (openssl's own CA
# database: index.txt, serial, crlnumber), and the certificates it signs:
#
#   fleet-cert.sh ca CA_DIR                      a new fleet CA and an empty CRL
#   fleet-cert.sh device CA_DIR SERIAL [CSR]     a device's certificate, its name
#                                                the serial number; with a CSR made
#                                                on the device its key never leaves it
#   fleet-cert.sh request OUT_DIR SERIAL         on the device: key and CSR
#   fleet-cert.sh backoffice CA_DIR              the back office's identity
#   fleet-cert.sh central CA_DIR HOST...         a central broker's server certificate
#                                                (DNS names and IP addresses)
#   fleet-cert.sh revoke CA_DIR SERIAL           revokes the name's certificate(s)
#                                                and writes a new CRL
#   fleet-cert.sh crl CA_DIR                     a new CRL (before the last one expires)
#
# Certificates and keys go to CA_DIR/issued/<name>.crt and .key; the CRL is
# CA_DIR/crl.pem, which every central broker reads (crlfile). The central
# brokers take the user name from the certificate's common name and allow each
# device only fleet/<name>/, so a device's name is a serial number (letters and
# digits) and never "all", which is the fleet-wide prefix.
set -euo pipefail

# The back office's name has a character no serial number has, so no device
# certificate can carry it.
BACKOFFICE="back-office"
CRL_DAYS=${FLEET_CRL_DAYS:-90}
CA_DAYS=${FLEET_CA_DAYS:-7300}
CERT_DAYS=${FLEET_CERT_DAYS:-3650}

die() {
    echo "fleet-cert: $*" >&2
    exit 1
}

usage() {
    sed -n '2,16s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

check_serial() {
    [[ "$1" =~ ^[A-Za-z0-9]{1,64}$ ]] || die "a device's name is its serial number, letters and digits only: '$1'"
    [ "$1" != "all" ] || die "'all' is the fleet-wide prefix, not a device"
}

check_ca() {
    [ -f "$1/ca.crt" ] && [ -f "$1/openssl.cnf" ] || die "no fleet CA in $1 (make one with: $0 ca $1)"
}

new_key() {
    (umask 077 && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null)
}

new_request() { # key csr name: a key and a request made here
    (umask 077 && openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1" \
        -subj "/CN=$3" -out "$2" 2>/dev/null)
}

check_request() { # csr name: a request made elsewhere
    local subject
    subject=$(openssl req -in "$1" -noout -subject -nameopt multiline | sed -n 's/^ *commonName *= *//p')
    [ "$subject" = "$2" ] || die "the request names '$subject', not '$2'"
    openssl req -in "$1" -noout -verify 2>/dev/null || die "the request's signature does not verify"
}

sign() { # ca_dir csr name extensions
    local dir=$1 csr=$2 name=$3 ext=$4
    # The subject is set here, not copied: a request cannot add a name or a
    # right the CA did not mean to give.
    openssl ca -batch -config "$dir/openssl.cnf" -extensions "$ext" -notext -days "$CERT_DAYS" \
        -subj "/CN=$name" -in "$csr" -out "$dir/issued/$name.crt" 2>"$dir/last.log" ||
        die "openssl ca failed: $(tail -3 "$dir/last.log")"
    echo "$dir/issued/$name.crt"
}

make_crl() {
    openssl ca -batch -config "$1/openssl.cnf" -gencrl -crldays "$CRL_DAYS" -out "$1/crl.pem.new" 2>"$1/last.log" ||
        die "openssl ca -gencrl failed: $(tail -3 "$1/last.log")"
    mv "$1/crl.pem.new" "$1/crl.pem"
}

cmd=${1:-}
[ $# -ge 2 ] || usage
dir=$2
case "$cmd" in
ca)
    [ ! -e "$dir/ca.crt" ] || die "$dir already holds a CA"
    mkdir -p "$dir/issued" "$dir/db"
    chmod 700 "$dir/db"
    : >"$dir/db/index.txt"
    echo "unique_subject = no" >"$dir/db/index.txt.attr"
    echo 1000 >"$dir/db/crlnumber"
    cat >"$dir/openssl.cnf" <<EOF
[ca]
default_ca = fleet

[fleet]
dir = $(cd "$dir" && pwd)
database = \$dir/db/index.txt
new_certs_dir = \$dir/db
rand_serial = yes
crlnumber = \$dir/db/crlnumber
certificate = \$dir/ca.crt
private_key = \$dir/ca.key
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none

[any]
commonName = supplied

[device]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = clientAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[central]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
# clientAuth too: clustered central nodes show it to each other.
extendedKeyUsage = serverAuth, clientAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = \${ENV::FLEET_SAN}
EOF
    new_key "$dir/ca.key"
    openssl req -x509 -new -key "$dir/ca.key" -subj "/CN=Tallyport fleet CA" -days "$CA_DAYS" -sha256 \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -out "$dir/ca.crt"
    FLEET_SAN=DNS:unused make_crl "$dir"
    echo "$dir/ca.crt"
    ;;
request)
    [ $# -eq 3 ] || usage
    check_serial "$3"
    mkdir -p "$dir"
    new_request "$dir/$3.key" "$dir/$3.csr" "$3"
    echo "$dir/$3.csr"
    ;;
device)
    [ $# -ge 3 ] && [ $# -le 4 ] || usage
    check_ca "$dir"
    check_serial "$3"
    csr=${4:-}
    if [ -z "$csr" ]; then
        csr="$dir/issued/$3.csr"
        new_request "$dir/issued/$3.key" "$csr" "$3"
    else
        check_request "$csr" "$3"
    fi
    FLEET_SAN=DNS:unused sign "$dir" "$csr" "$3" device
    ;;
backoffice)
    check_ca "$dir"
    new_request "$dir/issued/$BACKOFFICE.key" "$dir/issued/$BACKOFFICE.csr" "$BACKOFFICE"
    FLEET_SAN=DNS:unused sign "$dir" "$dir/issued/$BACKOFFICE.csr" "$BACKOFFICE" device
    ;;
central)
    [ $# -ge 3 ] || usage
    check_ca "$dir"
    name=$3
    san=""
    for host in "${@:3}"; do
        if [[ "$host" =~ ^[0-9.]+$ || "$host" == *:* ]]; then
            san="$san${san:+,}IP:$host"
        else
            san="$san${san:+,}DNS:$host"
        fi
    done
    new_request "$dir/issued/central-$name.key" "$dir/issued/central-$name.csr" "$name"
    FLEET_SAN=$san sign "$dir" "$dir/issued/central-$name.csr" "$name" central >/dev/null
    mv "$dir/issued/$name.crt" "$dir/issued/central-$name.crt"
    echo "$dir/issued/central-$name.crt"
    ;;
revoke)
    [ $# -eq 3 ] || usage
    check_ca "$dir"
    check_serial "$3"
    # Every certificate ever issued to the name, valid ones only.
    serials=$(awk -F'\t' -v cn="/CN=$3" '$1 == "V" && $6 == cn { print $4 }' "$dir/db/index.txt")
    [ -n "$serials" ] || die "no valid certificate for $3"
    for s in $serials; do
        FLEET_SAN=DNS:unused openssl ca -batch -config "$dir/openssl.cnf" -revoke "$dir/db/$s.pem" \
            -crl_reason keyCompromise 2>"$dir/last.log" || die "revoking $s failed: $(tail -3 "$dir/last.log")"
    done
    FLEET_SAN=DNS:unused make_crl "$dir"
    echo "$dir/crl.pem"
    ;;
crl)
    check_ca "$dir"
    FLEET_SAN=DNS:unused make_crl "$dir"
    echo "$dir/crl.pem"
    ;;
*)
    usage
    ;;
esac
