#!/usr/bin/python3
"""An SFTP server for the tests: paramiko on 127.0.0.1, on the given port or a
free one, which it prints as "PORT <n>" once it listens. One user logs in with
a password (or through keyboard-interactive); "/" is the root folder.

Like SFTP version 3 asks, a rename onto an existing name is refused, and no
extension is offered. Faults: --stall NAME never answers the opening of NAME.
"""
import argparse
import os
import socket
import sys
import threading
import time

import paramiko
from paramiko import SFTPAttributes, SFTPHandle, SFTPServer, SFTPServerInterface
from paramiko.sftp import SFTP_FAILURE, SFTP_OK


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--root', required=True)
    p.add_argument('--host-key', required=True, help='an OpenSSH ed25519 private key')
    p.add_argument('--port', type=int, default=0)
    p.add_argument('--user', default='admin')
    p.add_argument('--password', default='s3cret')
    p.add_argument('--kbdint', action='store_true', help='keyboard-interactive instead of password')
    p.add_argument('--stall', metavar='NAME', help='opening NAME never answers')
    a = p.parse_args()
    root = os.path.realpath(a.root)

    def real(path):
        return os.path.join(root, os.path.normpath('/' + path).lstrip('/'))

    def result(call):
        try:
            call()
        except OSError as e:
            return SFTPServer.convert_errno(e.errno)
        return SFTP_OK

    class Handle(SFTPHandle):
        def stat(self):
            try:
                return SFTPAttributes.from_stat(os.fstat((self.readfile or self.writefile).fileno()))
            except OSError as e:
                return SFTPServer.convert_errno(e.errno)

        def chattr(self, attr):
            return SFTP_OK

    class Files(SFTPServerInterface):
        def canonicalize(self, path):
            return os.path.normpath('/' + path.lstrip('/'))

        def list_folder(self, path):
            try:
                out = []
                for name in os.listdir(real(path)):
                    attr = SFTPAttributes.from_stat(os.lstat(os.path.join(real(path), name)))
                    attr.filename = name
                    out.append(attr)
                return out
            except OSError as e:
                return SFTPServer.convert_errno(e.errno)

        def stat(self, path):
            try:
                return SFTPAttributes.from_stat(os.stat(real(path)))
            except OSError as e:
                return SFTPServer.convert_errno(e.errno)

        def lstat(self, path):
            try:
                return SFTPAttributes.from_stat(os.lstat(real(path)))
            except OSError as e:
                return SFTPServer.convert_errno(e.errno)

        def open(self, path, flags, attr):
            if a.stall and os.path.basename(path) == a.stall:
                time.sleep(3600)
            mode = attr.st_mode if attr is not None and attr.st_mode is not None else 0o644
            try:
                fd = os.open(real(path), flags, mode & 0o7777)
            except OSError as e:
                return SFTPServer.convert_errno(e.errno)
            if flags & os.O_WRONLY:
                fmode = 'ab' if flags & os.O_APPEND else 'wb'
            elif flags & os.O_RDWR:
                fmode = 'a+b' if flags & os.O_APPEND else 'r+b'
            else:
                fmode = 'rb'
            f = os.fdopen(fd, fmode)
            handle = Handle(flags)
            handle.filename = real(path)
            handle.readfile = f
            handle.writefile = f
            return handle

        def remove(self, path):
            return result(lambda: os.remove(real(path)))

        def rename(self, old, new):
            if os.path.lexists(real(new)):
                return SFTP_FAILURE
            return result(lambda: os.rename(real(old), real(new)))

        def mkdir(self, path, attr):
            return result(lambda: os.mkdir(real(path)))

        def rmdir(self, path):
            return result(lambda: os.rmdir(real(path)))

        def chattr(self, path, attr):
            if attr.st_mode is not None:
                return result(lambda: os.chmod(real(path), attr.st_mode & 0o7777))
            return SFTP_OK

    class Server(paramiko.ServerInterface):
        def check_channel_request(self, kind, chanid):
            if kind == 'session':
                return paramiko.OPEN_SUCCEEDED
            return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED

        def get_allowed_auths(self, username):
            return 'keyboard-interactive' if a.kbdint else 'password'

        def check_auth_password(self, username, password):
            if not a.kbdint and username == a.user and password == a.password:
                return paramiko.AUTH_SUCCESSFUL
            return paramiko.AUTH_FAILED

        def check_auth_interactive(self, username, submethods):
            if not a.kbdint or username != a.user:
                return paramiko.AUTH_FAILED
            return paramiko.InteractiveQuery('', '', ('Password: ', False))

        def check_auth_interactive_response(self, responses):
            if list(responses) == [a.password]:
                return paramiko.AUTH_SUCCESSFUL
            return paramiko.AUTH_FAILED

    key = paramiko.Ed25519Key.from_private_key_file(a.host_key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(('127.0.0.1', a.port))
    listener.listen(8)
    print('PORT %d' % listener.getsockname()[1], flush=True)

    def serve(conn):
        transport = paramiko.Transport(conn)
        transport.add_server_key(key)
        transport.set_subsystem_handler('sftp', SFTPServer, Files)
        try:
            transport.start_server(server=Server())
        except (paramiko.SSHException, EOFError, OSError):
            return

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == '__main__':
    sys.exit(main())
