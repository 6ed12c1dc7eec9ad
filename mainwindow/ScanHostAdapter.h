#pragma once
// The main window's side of the scanner page (ScanPageHost): the scan thread's view of the
// radio, the recorder, the bank names, polling and the panel's fields.
#include <memory>

class CIC7000VYXDlg;

namespace vyx {
class ScanPageHost;
std::unique_ptr<ScanPageHost> MakeMainScanHost(CIC7000VYXDlg& dialog);
}  // namespace vyx
