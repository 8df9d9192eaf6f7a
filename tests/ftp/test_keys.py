#!/usr/bin/python3
"""Keys and certificates for the tests' servers.

  test_keys.py ca DIR                       DIR/ca.pem, DIR/ca.key: an authority
  test_keys.py cert DIR NAME [CA_DIR]       DIR/cert.pem, DIR/key.pem for NAME (an
                                            IP address or a host name), signed by
                                            the authority in CA_DIR or by itself
  test_keys.py ssh PATH                     PATH (OpenSSH private key) and PATH.pub
"""
import datetime
import ipaddress
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, ed25519
from cryptography.x509.oid import NameOID


def write(path, data, mode=0o600):
    with open(path, 'wb') as f:
        f.write(data)
    os.chmod(path, mode)


def pem_key(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def builder(subject, issuer, public_key, days=30):
    now = datetime.datetime.now(datetime.timezone.utc)
    return (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer)
            .public_key(public_key).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(minutes=5))
            .not_valid_after(now + datetime.timedelta(days=days)))


def make_ca(folder):
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, 'Test Authority')])
    cert = (builder(name, name, key.public_key(), 365)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False), critical=True)
            .sign(key, hashes.SHA256()))
    write(os.path.join(folder, 'ca.key'), pem_key(key))
    write(os.path.join(folder, 'ca.pem'), cert.public_bytes(serialization.Encoding.PEM), 0o644)


def make_cert(folder, name, ca_folder=None):
    key = ec.generate_private_key(ec.SECP256R1())
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    try:
        alt = x509.IPAddress(ipaddress.ip_address(name))
    except ValueError:
        alt = x509.DNSName(name)
    if ca_folder:
        with open(os.path.join(ca_folder, 'ca.key'), 'rb') as f:
            signer = serialization.load_pem_private_key(f.read(), None)
        with open(os.path.join(ca_folder, 'ca.pem'), 'rb') as f:
            issuer = x509.load_pem_x509_certificate(f.read()).subject
    else:
        signer, issuer = key, subject
    cert = (builder(subject, issuer, key.public_key())
            .add_extension(x509.SubjectAlternativeName([alt]), critical=False)
            .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .sign(signer, hashes.SHA256()))
    write(os.path.join(folder, 'key.pem'), pem_key(key))
    write(os.path.join(folder, 'cert.pem'), cert.public_bytes(serialization.Encoding.PEM), 0o644)


def make_ssh(path):
    key = ed25519.Ed25519PrivateKey.generate()
    write(path, key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.OpenSSH,
                                  serialization.NoEncryption()))
    public = key.public_key().public_bytes(serialization.Encoding.OpenSSH, serialization.PublicFormat.OpenSSH)
    write(path + '.pub', public + b' test\n', 0o644)


def main():
    what = sys.argv[1]
    if what == 'ca':
        make_ca(sys.argv[2])
    elif what == 'cert':
        make_cert(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
    elif what == 'ssh':
        make_ssh(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
