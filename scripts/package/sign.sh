#!/usr/bin/env bash
# Signs Windows programs, libraries and installers in place (Authenticode, SHA-256 digest) with
# the code-signing certificate that the environment names:
#   PU3_SIGN_PKCS12     the certificate with its private key and chain, a PKCS#12 file (.pfx)
#   PU3_SIGN_PASSWORD   its password; read from the environment and handed to osslsigncode
#                       through a pipe, so that it is on no command line and in no log
#   PU3_SIGN_TIMESTAMP  a time-stamp server (RFC 3161), when given: the signature then holds
#                       after the certificate expires
# A file that cannot be signed stops it with the file named. NSIS runs it on the uninstaller
# before packing it into the installer, and on the installer (windows/installer.nsi).
# Usage: scripts/package/sign.sh FILE...
set -euo pipefail
[ -n "${PU3_SIGN_PKCS12:-}" ] || { echo "sign.sh: no PU3_SIGN_PKCS12 given" >&2; exit 1; }
[ -r "$PU3_SIGN_PKCS12" ] || { echo "sign.sh: cannot read $PU3_SIGN_PKCS12" >&2; exit 1; }
for file in "$@"; do
  signed=$file.signed
  rm -f "$signed"
  if ! osslsigncode sign -pkcs12 "$PU3_SIGN_PKCS12" \
         -readpass <(printf '%s' "${PU3_SIGN_PASSWORD:-}") -h sha256 -n "pu3merge" \
         ${PU3_SIGN_TIMESTAMP:+-ts "$PU3_SIGN_TIMESTAMP"} \
         -in "$file" -out "$signed" >"$signed.log" 2>&1; then
    echo "sign.sh: could not sign $file:" >&2
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    exit 1
  fi
  rm -f "$signed.log"
  mv "$signed" "$file"
done
