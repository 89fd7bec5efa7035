/*
 * Gives Qt an accessible interface for the kit's widgets. The factory tries one case after another
 * and the first match wins, so the order of the tests matters. setAccessibleRole() just stores a
 * number on the widget; the factory reads it when Qt asks for that widget's interface.
 */
#include "ui/controls/accessible_kit.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/controls/accessible_pressable.h"
#include "ui/controls/accessible_segments.h"
#include "ui/controls/accessible_toast.h"
#include "ui/controls/accessible_tone_chip.h"
#include "ui/controls/pressable.h"
#include "ui/controls/segments.h"
#include "ui/controls/toast_view.h"
#include "ui/controls/tone_chip.h"

namespace {

constexpr const char* kRoleProperty = "orvelAccessibleRole";

QAccessibleInterface* kitInterface(const QString&, QObject* object) {
  if (auto* segments = qobject_cast<Segments*>(object)) return new AccessibleSegments(segments, segments);
  if (auto* widget = qobject_cast<QWidget*>(object)) {
    // A stored role is read before the pressable, chip and toast cases and so overrides them; a
    // segmented control has already returned above.
    const QVariant role = widget->property(kRoleProperty);
    if (role.isValid()) return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    // The strip that takes the keyboard focus inside a segmented control is the same tab list.
    if (auto* segments = Segments::owning(widget)) return new AccessibleSegments(widget, segments);
  }
  if (auto* pressable = qobject_cast<Pressable*>(object)) return new AccessiblePressable(pressable);
  if (auto* chip = qobject_cast<ToneChip*>(object)) return new AccessibleToneChip(chip);
  if (auto* toast = qobject_cast<ToastView*>(object)) return new AccessibleToast(toast);
  // Null leaves the object to Qt's other factories, so ordinary widgets keep their standard
  // interfaces.
  return nullptr;
}

}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
  widget->setProperty(kRoleProperty, int(role));
}

void installKitAccessibility() {
  // Qt keeps a factory once however often it is installed.
  QAccessible::installFactory(kitInterface);
}
