#!/usr/bin/python3
# Plasma's power management policy agent as an idle watch sees it, written from its public D-Bus
# interface (org.kde.Solid.PowerManagement.PolicyAgent on /org/kde/Solid/PowerManagement/PolicyAgent,
# session bus): AddInhibition(types, application, reason) gives a cookie, ReleaseInhibition(cookie)
# ends it, HasInhibition(types) says whether any inhibition of those types holds, ListInhibitions()
# lists (application, reason) of every one; InhibitionsChanged(added, removed applications) tells of
# each change. Types: InterruptSession 1, ChangeProfile 2, ChangeScreenSettings 4. Prints "owned"
# once it has the name.
#   policy_agent_stub.py
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.kde.Solid.PowerManagement.PolicyAgent"
PATH = "/org/kde/Solid/PowerManagement/PolicyAgent"


class PolicyAgent(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.held = {}
        self.last = 0

    @dbus.service.method(NAME, in_signature="uss", out_signature="u")
    def AddInhibition(self, types, application, reason):
        self.last += 1
        self.held[self.last] = (types, application, reason)
        self.InhibitionsChanged([(application, reason)], [])
        return self.last

    @dbus.service.method(NAME, in_signature="u")
    def ReleaseInhibition(self, cookie):
        _, application, _ = self.held.pop(cookie)
        self.InhibitionsChanged([], [application])

    @dbus.service.method(NAME, in_signature="u", out_signature="b")
    def HasInhibition(self, types):
        return any(held & types for held, _, _ in self.held.values())

    @dbus.service.method(NAME, out_signature="a(ss)")
    def ListInhibitions(self):
        return [(application, reason) for _, application, reason in self.held.values()]

    @dbus.service.signal(NAME, signature="a(ss)as")
    def InhibitionsChanged(self, added, removed):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    agent = PolicyAgent(bus)
    if bus.request_name(NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        print("refused", flush=True)
        return 1
    print("owned", flush=True)
    GLib.MainLoop().run()
    del agent
    return 0


sys.exit(main())
