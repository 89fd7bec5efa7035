#!/bin/sh
# Certificates for the TLS tests, made at build time into the build tree:
#   pinned-*: leaves issued by the pinned development authority (right name, wrong name)
#   other-*: an unrelated authority and a leaf it issued for the right name, alone and with the
#            pinned authority's own certificate appended to the chain
# Usage: make_test_certs.sh <openssl> <pinned-ca.crt> <pinned-ca.key> <out-dir>
set -eu
openssl=$1 ca_crt=$2 ca_key=$3 out=$4
mkdir -p "$out"
cd "$out"

leaf() { # name issuer-crt issuer-key dns
  "$openssl" req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" -out "$1.csr" \
    -subj "/CN=$4" 2>/dev/null
  printf 'subjectAltName=DNS:%s\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n' "$4" > "$1.ext"
  "$openssl" x509 -req -in "$1.csr" -CA "$2" -CAkey "$3" -set_serial "0x$("$openssl" rand -hex 8)" -days 3650 -extfile "$1.ext" \
    -out "$1.crt" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

"$openssl" req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout other-ca.key -out other-ca.crt \
  -days 3650 -subj "/CN=Unrelated Test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

leaf pinned-activation "$ca_crt" "$ca_key" activation.varnet.test
leaf pinned-assurance "$ca_crt" "$ca_key" assurance.varnet.test
leaf pinned-wrong-name "$ca_crt" "$ca_key" elsewhere.varnet.test
leaf other-activation other-ca.crt other-ca.key activation.varnet.test
leaf other-assurance other-ca.crt other-ca.key assurance.varnet.test
cat other-activation.crt "$ca_crt" > other-activation-with-pinned.crt
cat other-assurance.crt "$ca_crt" > other-assurance-with-pinned.crt
cp "$ca_crt" pinned-ca.crt
touch stamp
