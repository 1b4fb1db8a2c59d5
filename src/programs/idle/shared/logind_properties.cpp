// A property in logind's PropertiesChanged signals (logind_properties.h).
#include "programs/idle/shared/logind_properties.h"

#include <cstring>

namespace idle {

// Walks the signal's body in its D-Bus order (interface name, a dictionary of changed values, then
// an array of invalidated names); a failed read or container step at any point gives none.
property_news changed_property(sd_bus_message* signal, const char* interface, const char* property, char type,
                               void* value) {
    const char* named = nullptr;
    if (sd_bus_message_read(signal, "s", &named) < 0 || std::strcmp(named, interface) != 0 ||
        sd_bus_message_enter_container(signal, SD_BUS_TYPE_ARRAY, "{sv}") < 0)
        return property_news::none;
    // The variant's expected contents signature is the one type character with its terminator,
    // e.g. "b" for type 'b'.
    const char contents[] = {type, '\0'};
    while (sd_bus_message_enter_container(signal, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        if (sd_bus_message_read(signal, "s", &named) < 0) return property_news::none;
        // A value of another type than the one asked fails to enter the variant, and gives none.
        if (std::strcmp(named, property) == 0)
            return sd_bus_message_enter_container(signal, SD_BUS_TYPE_VARIANT, contents) > 0 &&
                           sd_bus_message_read_basic(signal, type, value) > 0
                       ? property_news::value
                       : property_news::none;
        // Skips another property's variant and leaves its dict entry, so the loop can enter the
        // next one.
        if (sd_bus_message_skip(signal, "v") < 0 || sd_bus_message_exit_container(signal) < 0)
            return property_news::none;
    }
    if (sd_bus_message_exit_container(signal) < 0 || sd_bus_message_enter_container(signal, SD_BUS_TYPE_ARRAY, "s") < 0)
        return property_news::none;
    // Reached only when the property is not among the changed values.
    while (sd_bus_message_read(signal, "s", &named) > 0)
        if (std::strcmp(named, property) == 0) return property_news::invalidated;
    return property_news::none;
}

}  // namespace idle
