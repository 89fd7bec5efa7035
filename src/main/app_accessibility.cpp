/*
 * Installs the kit's accessibility interfaces first, then the device list's own.
 */
#include "main/app_accessibility.h"

#include "ui/controls/accessible_kit.h"
#include "ui/screens/devices/accessible_device_list.h"

void installAppAccessibility() {
  installKitAccessibility();
  AccessibleDeviceList::install();
}
