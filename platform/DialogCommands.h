// The results with which the platform's OK and Cancel buttons end a modal
// dialog (its command codes for them). The program's dialogs that the Parts
// give these results for set them as their modal result; ShowModal returns
// them unchanged.
#pragma once

constexpr int cmOk = 0x8032;
constexpr int cmCancel = 0x8033;
