#pragma once

#include <QWidget>

class FakeBackend;

// The card under the sign-in form that tells a newcomer how to sign in to the demo.
class FakeIdentities final : public QWidget {
  Q_OBJECT

 public:
  static const QString kPasswords;
  static const QString kPolicy;

  explicit FakeIdentities(FakeBackend* backend, QWidget* parent = nullptr);

  // "Operators: " and each demo operator as its id and name.
  static QString operatorsLine(const FakeBackend& backend);
  // "Users: " and each demo user as their name and role, from the demo store.
  static QString usersLine(const FakeBackend& backend);
};
