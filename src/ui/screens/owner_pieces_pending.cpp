#include "ui/screens/difference_tile.h"
#include "ui/screens/release_view.h"

// Bare stand-ins until the console's shared pieces land.
DifferenceTile::DifferenceTile(const varnet::activation::v1::Difference&, QWidget* parent)
    : QWidget(parent) {}
ReleaseView::ReleaseView(const varnet::activation::v1::Release&, QWidget* parent) : QWidget(parent) {}
