#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "activation/v1/activation.pb.h"
#include "activation/v1/assurance.pb.h"
#include "fake/fake_gw_device.h"
#include "fake/fake_journal.h"

// A person who can sign in to the demo, with the address their requests come from.
struct FakeUser {
  QString name;
  QString role;
  QString address;
};

// A pairing code a television shows, with the wrong tries made against it.
struct FakePairing {
  varnet::activation::v1::PendingPairing pairing;
  int failedAttempts = 0;
};

// What approving a proposal carries out: the write it stands for, kept as the original request.
struct FakeProposalAction {
  enum class Kind { Activate, Replace, Remove, RotateKeys, Repair, Freeze, Unfreeze, RevokeAppCredentials };
  Kind kind = Kind::Activate;
  std::string request;
  QString subject;
};

// Everything the demo service holds. Plain data: FakeSeed fills it, FakeStore runs the service on it.
struct FakeWorld {
  QList<varnet::activation::v1::Operator> operators;
  QSet<QString> approverRequired;
  QHash<QString, int> relayLicensedGroups;
  QList<FakeUser> users;
  QList<varnet::activation::v1::Package> packages;

  QHash<QString, varnet::activation::v1::Device> devices;
  // operator id -> device id -> what that operator's gateway enforces
  QHash<QString, QHash<QString, GwDevice>> gateways;
  // operator id -> pairings, oldest first
  QHash<QString, QList<FakePairing>> pairings;

  // Newest first; operator proposals and owner proposals apart.
  QList<varnet::activation::v1::Proposal> proposals;
  QList<varnet::activation::v1::Proposal> ownerProposals;
  QHash<QString, FakeProposalAction> proposalActions;

  // Newest first.
  QList<varnet::activation::v1::Reconciliation> reconciliations;
  QList<varnet::activation::v1::Anomaly> anomalies;
  QList<varnet::activation::v1::Credential> credentials;
  QList<varnet::activation::v1::CredentialChange> credentialChanges;
  varnet::activation::v1::Release release;

  FakeJournal journal;

  bool frozen = false;
  bool appCredentialsRevoked = false;
};
