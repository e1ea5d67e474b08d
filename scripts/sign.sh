#!/usr/bin/env bash
# Signs the driver package's modules with a self-signed test certificate, for a machine in test
# mode (see docs/installing.md). The certificate is made once and kept; every run signs anew.
# Usage: scripts/sign.sh [PACKAGE_DIR]      (default: build/windows/package)
# ZAVO_SIGNING_DIR: where the certificate and its key live (default: build/windows/signing).
# Writes there: test-signing.pem (certificate), test-signing.key (its key), test-signing.cer (the
# certificate in DER form, for certutil on the test machine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
package=${1:-$root/build/windows/package}
signing=${ZAVO_SIGNING_DIR:-$root/build/windows/signing}
modules=(ZAVOLFXAPO.dll ZAVOFXCOMPONENTS.dll)

for module in "${modules[@]}"; do
  [ -f "$package/$module" ] || { echo "sign.sh: no $module in $package (build the windows preset first)" >&2; exit 1; }
done

mkdir -p "$signing"
cert=$signing/test-signing.pem
key=$signing/test-signing.key
if [ ! -f "$cert" ] || [ ! -f "$key" ]; then
  # A code-signing certificate of its own issuer: only machines that trust it accept the modules.
  openssl req -x509 -newkey rsa:3072 -sha256 -days 730 -nodes -keyout "$key" -out "$cert" \
    -subj "/CN=ZAVO LFX APO test signing" \
    -addext "basicConstraints=critical,CA:FALSE" \
    -addext "keyUsage=critical,digitalSignature" \
    -addext "extendedKeyUsage=codeSigning" 2>"$signing/openssl.log" ||
    { cat "$signing/openssl.log" >&2; echo "sign.sh: making the test certificate failed" >&2; exit 1; }
  chmod 600 "$key"
  openssl x509 -in "$cert" -outform DER -out "$signing/test-signing.cer"
fi

for module in "${modules[@]}"; do
  file=$package/$module
  # osslsigncode writes a new file; an earlier signature is replaced, not nested.
  rm -f "$file.signed"
  osslsigncode remove-signature -in "$file" -out "$file.unsigned" >/dev/null 2>&1 || cp "$file" "$file.unsigned"
  osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "ZAVO LFX APO" \
    -in "$file.unsigned" -out "$file.signed" >/dev/null
  rm -f "$file.unsigned"
  mv "$file.signed" "$file"
  echo "signed $file"
done
