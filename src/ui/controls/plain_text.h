#pragma once

class QWidget;

// Makes every label under root show its text as typed. Text from the service may look like markup
// ("<b>", "&amp;"), and a label left to guess would render it.
void showAsPlainText(QWidget* root);
