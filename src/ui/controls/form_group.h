#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class AppTextField;

// The form that text fields take part in. Fields are checked only when validate() is called; until
// then no error is shown. Every edit of a field is reported through edited().
class FormGroup final : public QObject {
  Q_OBJECT

 public:
  explicit FormGroup(QObject* parent = nullptr);

  void addField(AppTextField* field);

  // Runs every field's validator, shows each field's error (or clears it) and returns true when
  // no field has an error.
  bool validate();

  QList<AppTextField*> fields() const;

 signals:
  void edited();

 private:
  QList<QPointer<AppTextField>> m_fields;
};
