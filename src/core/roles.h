#pragma once

#include <QString>

// Role names are compared exactly: the service spells them in lower case, and a differently
// cased role is not the same role.
namespace Roles {
inline constexpr const char* kApprover = "approver";
inline constexpr const char* kAuditor = "auditor";
inline constexpr const char* kWitness = "witness";
inline constexpr const char* kAgent = "agent";

inline bool isOwner(const QString& role) {
  return role == QLatin1String(kAuditor) || role == QLatin1String(kWitness);
}
inline bool canDecideProposals(const QString& role) {
  return role == QLatin1String(kApprover);
}
}  // namespace Roles
