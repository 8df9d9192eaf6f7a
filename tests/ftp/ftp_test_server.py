#!/usr/bin/python3
"""An FTP server for the tests: pyftpdlib on 127.0.0.1 on a free port, which it
prints as "PORT <n>" once it listens, serving one user from a root folder."""
import argparse
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import ActiveDTP, FTPHandler, TLS_FTPHandler, proto_cmds
from pyftpdlib.servers import FTPServer


class RefusingDTP(ActiveDTP):
    """Connects where nobody listens, as a server does that cannot reach a
    client behind NAT: the client gets 425."""

    def __init__(self, ip, port, cmd_channel):
        probe = socket.socket()
        probe.bind(('127.0.0.1', 0))
        closed_port = probe.getsockname()[1]
        probe.close()
        super().__init__(ip, closed_port, cmd_channel)


class SilentDTP:
    """Never reaches the client and says nothing until the client aborts, as a
    server does whose connection attempts a firewall drops."""

    def __init__(self, ip, port, cmd_channel):
        pass

    def close(self):
        pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--root', required=True)
    p.add_argument('--user', default='admin')
    p.add_argument('--password', default='s3cret')
    p.add_argument('--perm', default='elradfmwMT')
    p.add_argument('--idle', type=float, default=300,
                   help='seconds of silence before "421 Control connection timed out."')
    p.add_argument('--active', choices=['normal', 'refuse', 'silent'], default='normal')
    p.add_argument('--clnt', action='store_true', help='offer the CLNT command in FEAT')
    p.add_argument('--tls', metavar='FOLDER',
                   help='demand TLS on both connections, with FOLDER/cert.pem and FOLDER/key.pem')
    a = p.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, a.password, a.root, perm=a.perm)

    base = TLS_FTPHandler if a.tls else FTPHandler
    if a.tls:
        base.certfile = os.path.join(a.tls, 'cert.pem')
        base.keyfile = os.path.join(a.tls, 'key.pem')
        base.tls_control_required = True
        base.tls_data_required = True

    class Handler(base):
        timeout = a.idle
        auth_failed_timeout = 0.3  # the 530 after a wrong password, without the usual 3 s
        if a.clnt:
            proto_cmds = dict(proto_cmds)
            proto_cmds['CLNT'] = dict(perm=None, auth=True, arg=True, help='Syntax: CLNT <SP> client name.')

            def __init__(self, *args, **kwargs):
                super().__init__(*args, **kwargs)
                self._extra_feats.append('CLNT')

            def ftp_CLNT(self, line):
                self.respond('200 Noted.')

    Handler.authorizer = authorizer
    Handler.active_dtp = {'normal': ActiveDTP, 'refuse': RefusingDTP, 'silent': SilentDTP}[a.active]

    server = FTPServer(('127.0.0.1', 0), Handler)
    print('PORT %d' % server.address[1], flush=True)
    # Polling in short steps lets the idle time-out fire on time.
    server.serve_forever(timeout=0.2)


if __name__ == '__main__':
    sys.exit(main())
