'''logind as the idle watch's tests need it: python3-dbusmock's logind template, with what that
template lacks of the real logind, from its public interface (man 5 org.freedesktop.login1):

- one session, of the id given as the parameter "session" (default "2"), at the path logind gives
  it: ids are escaped as sd_bus_path_encode does, so session "2" is .../session/_32; GetSession
  answers that path for that id and NoSuchSession for any other; GetSessionByPID answers it for any
  pid, or, with the parameter "by_pid" false, NoSessionForPID;
- the session's SetIdleHint sets its IdleHint, and its Active is changed by the mock's own
  UpdateProperties on the session's path;
- the Manager's BlockInhibited and DelayInhibited, which Inhibit and an inhibitor's end change, with
  PropertiesChanged as logind sends it; ListInhibitors names each inhibitor's caller by pid.

Run: python3 -m dbusmock --system --template tests/support/logind_mock.py [-p '{"session": "2"}']
'''

import os

import dbus
from gi.repository import GLib

from dbusmock import mockobject
from dbusmock.templates import logind as stock
from dbusmock.templates.logind import ListInhibitors, ListSessions, ListUsers  # noqa: F401

BUS_NAME = stock.BUS_NAME
MAIN_OBJ = stock.MAIN_OBJ
MAIN_IFACE = stock.MAIN_IFACE
SYSTEM_BUS = True
SESSION_IFACE = 'org.freedesktop.login1.Session'


def escaped(text):
    '''An object path's element as sd_bus_path_encode makes it.'''
    out = ''
    for i, c in enumerate(text):
        plain = c.isascii() and (c.isalpha() or (c.isdigit() and i > 0))
        out += c if plain else f'_{ord(c):02x}'
    return out


def load(mock, parameters):
    stock.load(mock, parameters)
    session_id = parameters.get('session', '2')
    path = '/org/freedesktop/login1/session/' + escaped(session_id)
    mockobject.inhibitors = []
    mock.AddProperties(MAIN_IFACE, {'BlockInhibited': '', 'DelayInhibited': ''})
    mock.AddMethod(MAIN_IFACE, 'GetSession', 's', 'o',
                   f'if args[0] != {session_id!r}: raise dbus.exceptions.DBusException('
                   f'"No session " + args[0], name="org.freedesktop.login1.NoSuchSession")\n'
                   f'ret = {path!r}')
    if parameters.get('by_pid', True):
        mock.AddMethod(MAIN_IFACE, 'GetSessionByPID', 'u', 'o', f'ret = {path!r}')
    else:
        mock.AddMethod(MAIN_IFACE, 'GetSessionByPID', 'u', 'o',
                       'raise dbus.exceptions.DBusException(f"PID {args[0]} does not belong to any known session", '
                       'name="org.freedesktop.login1.NoSessionForPID")')
    mock.AddObject(path, SESSION_IFACE,
                   {'Id': session_id, 'Active': parameters.get('active', True), 'IdleHint': False,
                    'Seat': ('seat0', dbus.ObjectPath('/org/freedesktop/login1/seat/seat0')),
                    'Type': 'x11', 'Class': 'user', 'State': 'active'},
                   [('SetIdleHint', 'b', '', 'self.UpdateProperties("", {"IdleHint": args[0]})'),
                    ('Activate', '', '', '')])


def inhibited(mode):
    kinds = []
    for what, _who, _why, its_mode, _uid, _pid in mockobject.inhibitors:
        if its_mode == mode:
            kinds += [k for k in what.split(':') if k not in kinds]
    return ':'.join(kinds)


def announce(manager):
    manager.UpdateProperties(MAIN_IFACE, {'BlockInhibited': inhibited('block'),
                                          'DelayInhibited': inhibited('delay')})


@dbus.service.method(MAIN_IFACE, in_signature='ssss', out_signature='h', sender_keyword='sender')
def Inhibit(self, what, who, why, mode, sender=None):
    bus = self.connection
    pid = bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                            'GetConnectionUnixProcessID', 's', [sender])
    uid = bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                            'GetConnectionUnixUser', 's', [sender])
    inhibitor = (what, who, why, mode, dbus.UInt32(uid), dbus.UInt32(pid))
    mockobject.inhibitors.append(inhibitor)
    kept, given = os.pipe()

    def ended(fd, _condition):
        os.close(fd)
        mockobject.inhibitors.remove(inhibitor)
        announce(self)
        return False

    GLib.unix_fd_add_full(GLib.PRIORITY_HIGH, kept, GLib.IO_HUP, ended)
    GLib.idle_add(os.close, given)
    announce(self)
    return given
