// The results with which the platform's OK and Cancel buttons end a modal
// dialog (its command codes for them). A dialog of the program that ends on
// its OK or Cancel button sets the matching code as its modal result;
// ShowModal returns it unchanged.
#pragma once

constexpr int cmOk = 0x8032;
constexpr int cmCancel = 0x8033;
