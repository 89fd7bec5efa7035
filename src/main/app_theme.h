#pragma once

// The program's teal primary colour on top of the platform's light or dark palette.
namespace AppTheme {
void install();
}
