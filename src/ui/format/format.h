#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <QString>

#include <google/protobuf/timestamp.pb.h>

#include "activation/v1/activation.pb.h"

// The one way the console speaks about time, status, package sets and hashes. Pure functions,
// en_US, the machine's local time zone; none of them fails on anything the service can send.

// Text from the service (UTF-8) as the interface shows it.
QString text(const std::string& value);

// A timestamp is set exactly when its seconds are not zero, whatever its nanoseconds.
bool hasTs(const google::protobuf::Timestamp& ts);
// "yyyy-MM-dd HH:mm:ss" in local time, or "—" when not set.
QString fmtTs(const google::protobuf::Timestamp& ts);
// "HH:mm:ss" in local time, or "—" when not set.
QString fmtTime(const google::protobuf::Timestamp& ts);
// "42s ago", "5 min ago", "47 h ago", "2 d ago", or "never" when not set. A time ahead of now
// (clock skew) reads as negative seconds.
QString fmtAgo(const google::protobuf::Timestamp& ts);
QString fmtAgo(const google::protobuf::Timestamp& ts, std::chrono::system_clock::time_point now);
// "M:SS" with whole minutes unbounded ("61:00"), or "expired" below zero.
QString fmtCountdown(std::chrono::microseconds remaining);

// The enumerator's name without the first occurrence of prefix, lower-cased, "_" made spaces.
QString enumLabel(std::string_view name, std::string_view prefix);
QString statusLabel(varnet::activation::v1::DeviceStatus status);
QString pushLabel(varnet::activation::v1::PushState state);
QString latencyLabel(varnet::activation::v1::LatencyClass latency);
QString proposalStateLabel(varnet::activation::v1::ProposalState state);
QString revokeReasonLabel(varnet::activation::v1::RevokeReason reason);

// "basic +sports +movies": the base package, then each add-on in stored order.
QString packageSet(const varnet::activation::v1::Device& device);
// At most 24 characters, then "…".
QString shortHash(const QString& hash);
