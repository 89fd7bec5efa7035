#!/bin/sh
# Server certificates of the local development service, issued from the development authority
# at build time into the build tree. Usage:
#   make_server_certs.sh <openssl> <ca.crt> <ca.key> <out-dir> <activation-name> <assurance-name>
set -eu
openssl=$1 ca_crt=$2 ca_key=$3 out=$4 activation=$5 assurance=$6
mkdir -p "$out"
cd "$out"

issue() { # file-stem dns-name
  "$openssl" req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" -out "$1.csr" \
    -subj "/CN=$2" 2>/dev/null
  printf 'subjectAltName=DNS:%s\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" > "$1.ext"
  "$openssl" x509 -req -in "$1.csr" -CA "$ca_crt" -CAkey "$ca_key" -set_serial "0x$("$openssl" rand -hex 8)" \
    -days 825 -extfile "$1.ext" -out "$1.crt" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
  chmod 600 "$1.key"
}

issue activation "$activation"
issue assurance "$assurance"
touch stamp
