#pragma once

#include <QList>
#include <QString>

// Who can sign in to the demo, as a newcomer is told on the sign-in screen: the operators with
// their names and whether an activation there needs an approver, and the users with their roles.
struct FakeDemoIdentities {
  struct Operator {
    QString id;
    QString name;
    bool requiresApprover = false;
  };
  struct User {
    QString name;
    QString role;
    // The role reaches the owner's console.
    bool owner = false;
  };

  QList<Operator> operators;
  QList<User> users;
};
