#!/usr/bin/python3
# A desktop service that hangs in the middle of a call: it takes the well-known NAME on the
# session bus and prints "owned"; at the first method call addressed to it, it prints "called
# MEMBER" and stops itself (SIGSTOP) without answering, so that the caller's call is in flight
# until the test ends it. (org.freedesktop.DBus.Peer's Ping is answered by libdbus itself, before
# any call reaches the program.)
#   stopping_peer.py NAME
import os
import signal
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
from gi.repository import GLib


def main():
    name = sys.argv[1]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    mine = (name, bus.get_unique_name())

    def called(_, message):
        if isinstance(message, dbus.lowlevel.MethodCallMessage) and message.get_destination() in mine:
            print("called", message.get_member(), flush=True)
            os.kill(os.getpid(), signal.SIGSTOP)
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED

    bus.add_message_filter(called)
    if bus.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        print("refused", flush=True)
        return 1
    print("owned", flush=True)
    GLib.MainLoop().run()
    return 0


sys.exit(main())
