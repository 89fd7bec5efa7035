/*
 * Collects text fields through guarded pointers, so a destroyed field reads as null and is
 * skipped, and relays their edits.
 */
#include "ui/controls/form_group.h"

#include "ui/controls/app_text_field.h"

FormGroup::FormGroup(QObject* parent) : QObject(parent) {}

void FormGroup::addField(AppTextField* field) {
  if (!field || m_fields.contains(field)) return;
  m_fields.append(field);
  connect(field, &AppTextField::edited, this, &FormGroup::edited);
}

bool FormGroup::validate() {
  bool valid = true;
  for (const QPointer<AppTextField>& field : std::as_const(m_fields)) {
    // No early exit: fields after the first invalid one must still run to update their errors.
    if (field && !field->validate()) valid = false;
  }
  return valid;
}

QList<AppTextField*> FormGroup::fields() const {
  QList<AppTextField*> alive;
  for (const QPointer<AppTextField>& field : m_fields) {
    if (field) alive.append(field);
  }
  return alive;
}
