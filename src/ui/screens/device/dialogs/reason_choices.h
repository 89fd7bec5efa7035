#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "activation/v1/activation.pb.h"

class ChoiceRow;

// The revoke reasons to choose from, in the enumeration's order and without the unspecified one,
// under the caption "Reason". Each row has the key "revoke-reason-" + its label ("revoke-reason-
// faulty"). It shows the reason it is given and reports a choice through onChanged; the owner then
// calls setSelected.
class ReasonChoices final : public QWidget {
  Q_OBJECT

 public:
  ReasonChoices(varnet::activation::v1::RevokeReason selected,
                std::function<void(varnet::activation::v1::RevokeReason)> onChanged,
                QWidget* parent = nullptr);

  void setSelected(varnet::activation::v1::RevokeReason selected);

 private:
  QList<ChoiceRow*> m_rows;
};
