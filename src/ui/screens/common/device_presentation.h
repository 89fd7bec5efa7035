#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QWidget>

#include "activation/v1/activation.pb.h"
#include "ui/controls/tone_chip.h"

// How the service's own records look, wherever they appear. The looks of the chips are plain
// values, so a list delegate paints exactly what the chip widgets show.

ToneChip::Options statusChipOptions(varnet::activation::v1::DeviceStatus status);
ToneChip::Options pushChipOptions(const varnet::activation::v1::Push& push);
// None for the unspecified class: that chip takes no space at all.
std::optional<ToneChip::Options> latencyChipOptions(varnet::activation::v1::LatencyClass latency);
ToneChip::Options proposalStateChipOptions(varnet::activation::v1::ProposalState state);
// The package set ("basic +sports") in a neutral chip with a box icon.
ToneChip::Options packageSetChipOptions(const varnet::activation::v1::Device& device);
// A device's four chips in their order: package set, status, push, latency (when specified).
QList<ToneChip::Options> deviceChipOptions(const varnet::activation::v1::Device& device);

// Widgets over those looks. LatencyChip of the unspecified class is an empty widget of size zero.
ToneChip* makeStatusChip(varnet::activation::v1::DeviceStatus status, QWidget* parent = nullptr);
ToneChip* makePushChip(const varnet::activation::v1::Push& push, QWidget* parent = nullptr);
QWidget* makeLatencyChip(varnet::activation::v1::LatencyClass latency, QWidget* parent = nullptr);
ToneChip* makeProposalStateChip(varnet::activation::v1::ProposalState state, QWidget* parent = nullptr);
