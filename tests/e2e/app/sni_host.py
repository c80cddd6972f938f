#!/usr/bin/python3
"""What a StatusNotifier host sees of an item on the session bus, for the tray end-to-end test.

  sni_host.py wait                  waits until one item is registered; prints service and path
  sni_host.py layout                the item's exported menu: "id<TAB>label<TAB>flags" per entry
  sni_host.py activate              a primary click on the item (Activate)
  sni_host.py click LABEL           the menu entry with this label chosen (Event "clicked")

Exit status 0 when it worked, 1 otherwise (the reason on stderr).
"""
import sys
import time

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPS = "org.freedesktop.DBus.Properties"


def registered_items(bus):
    watcher = bus.get_object(WATCHER, "/StatusNotifierWatcher")
    return [str(i) for i in watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                        dbus_interface=PROPS)]


def item_address(entry):
    # Hosts keep "service/path" or a bare service (the path is then the default one).
    slash = entry.find("/")
    if slash < 0:
        return entry, "/StatusNotifierItem"
    return entry[:slash], entry[slash:]


def the_item(bus, wait_seconds=10.0):
    deadline = time.monotonic() + wait_seconds
    while True:
        try:
            items = registered_items(bus)
        except dbus.DBusException:
            items = []
        if items:
            return item_address(items[0])
        if time.monotonic() > deadline:
            sys.exit("no StatusNotifier item is registered with the watcher")
        time.sleep(0.1)


def menu_entries(bus, service, path):
    item = bus.get_object(service, path)
    menu_path = str(item.Get(ITEM, "Menu", dbus_interface=PROPS))
    if menu_path in ("", "/", "/NO_DBUSMENU"):
        sys.exit(f"the item exports no menu (Menu = {menu_path})")
    menu = bus.get_object(service, menu_path)
    _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
    entries = []

    def walk(node):
        entry_id, props, children = node
        if entry_id != 0:
            entries.append((int(entry_id), dict(props)))
        for child in children:
            walk(child)

    walk(layout)
    return menu, entries


def label_of(props):
    # dbusmenu marks the mnemonic with an underscore.
    return str(props.get("label", "")).replace("_", "")


def flags_of(props):
    flags = []
    if props.get("type") == "separator":
        flags.append("separator")
    if not props.get("enabled", True):
        flags.append("disabled")
    if props.get("toggle-type"):
        flags.append(str(props["toggle-type"]))
        if int(props.get("toggle-state", 0)) == 1:
            flags.append("checked")
    return ",".join(flags)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    bus = dbus.SessionBus()
    service, path = the_item(bus)
    verb = argv[1]
    if verb == "wait":
        print(service, path)
    elif verb == "layout":
        _, entries = menu_entries(bus, service, path)
        for entry_id, props in entries:
            print(f"{entry_id}\t{label_of(props)}\t{flags_of(props)}")
    elif verb == "activate":
        bus.get_object(service, path).Activate(0, 0, dbus_interface=ITEM)
    elif verb == "click" and len(argv) == 3:
        menu, entries = menu_entries(bus, service, path)
        wanted = [i for i, p in entries if label_of(p) == argv[2]]
        if not wanted:
            sys.exit(f"no menu entry labelled {argv[2]!r}")
        menu.Event(wanted[0], "clicked", dbus.Int32(0), dbus.UInt32(int(time.time())),
                   dbus_interface=MENU)
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
