#pragma once
// One property in a PropertiesChanged signal of logind's (org.freedesktop.DBus.Properties), which
// gives a changed property's value or, for some properties, only its name as invalidated.
#include <systemd/sd-bus.h>

namespace idle {

// logind's bus name and its manager, which the logind sources all address.
inline constexpr const char* logind = "org.freedesktop.login1";
inline constexpr const char* manager_path = "/org/freedesktop/login1";
inline constexpr const char* manager_interface = "org.freedesktop.login1.Manager";

enum class property_news {
    none,         // the signal does not name it
    value,        // its new value was read
    invalidated,  // it changed, and its value is to be asked for
};

// Reads the signal for the property of that basic D-Bus type ('b', 's') into value (int* for
// 'b', const char** for 's', valid while the signal is); the signal's interface must be the one
// given.
property_news changed_property(sd_bus_message* signal, const char* interface, const char* property, char type,
                               void* value);

}  // namespace idle
