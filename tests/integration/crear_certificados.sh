#!/bin/sh
# A test CA and a loopback server certificate it signed, for the HTTPS tests of the cloud client.
# RSA, not ECDSA: Wine's crypt32 refuses an ECDSA signature whose r or s is shorter than 32 bytes
# (Windows accepts it), so about one fresh set in seventy failed the Windows test under Wine.
set -eu
d=$1
mkdir -p "$d"
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 \
  -keyout "$d/ca.key" -out "$d/ca.pem" -subj "/CN=Tindali Prueba CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes \
  -keyout "$d/servidor.key" -out "$d/servidor.csr" -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$d/ext.cnf"
openssl x509 -req -in "$d/servidor.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial \
  -days 3650 -extfile "$d/ext.cnf" -out "$d/servidor.pem" 2>/dev/null
# Signed by the same CA but for another name: the host check must refuse it on 127.0.0.1.
openssl req -newkey rsa:2048 -nodes \
  -keyout "$d/ajeno.key" -out "$d/ajeno.csr" -subj "/CN=otro.invalid" 2>/dev/null
printf 'subjectAltName=DNS:otro.invalid\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$d/ext-ajeno.cnf"
openssl x509 -req -in "$d/ajeno.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial \
  -days 3650 -extfile "$d/ext-ajeno.cnf" -out "$d/ajeno.pem" 2>/dev/null
