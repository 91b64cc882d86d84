// Device records: one per role (g1, g2, an), the analyzer and receiver settings
// records, and the interface codes. The application owns the instances.
#pragma once

#include "tqdevlib/fix_text.h"

// The records and constants live at global scope under their short names, as the
// whole program refers to them; so does FixText, the records' text field.
using tq::FixText;

// Interface codes (DevRec::Ift).
inline constexpr int IFT_GPIB0 = 0;
inline constexpr int IFT_GPIB1 = 2;
inline constexpr int IFT_RS232 = 4;
inline constexpr int IFT_TQIB = 6;
inline constexpr int IFT_VXI11 = 7;
inline constexpr int IFT_USB = 8;

struct DevRec {
  double FMin = 0;   // MHz
  double FMax = 0;   // MHz
  double FCnt = 0;   // MHz
  double FSpn = 0;   // MHz
  double LMin = 0;   // dBm
  double LMax = 0;   // dBm
  double LSte = 0;   // dB
  double Rlv = 0;    // dBm
  int Rfp = 0;       // RF connector index
  int Ift = 0;       // interface code
  int Pad = 0;       // GPIB primary address
  int Por = 0;       // COM port
  int Bau = 0;       // baud rate
  int Par = 0;       // parity (VISA values)
  int Dat = 0;       // data bits
  int Flo = 0;       // handshake ring value 0..3
  int Stp = 0;       // stop bits x10
  int Pid = 0;       // USB product id (power sensor)
  FixText<6> Usn;    // USB serial number
  FixText<49> Ipa;   // IP address or host name
  FixText<100> Rsc;  // VISA resource name, written by the opening
  int Ses = 0;       // session or driver handle, 0 = not open
  int Typ = 0;       // device type code
  int Osc = 0;       // 0 internal, 1 external reference
  int Rst = 0;       // reset at opening
  int Tst = 0;       // read identification at next opening
  int Tgn = 0;       // analyzer: tracking generator is the source
  int Res = 0;       // analyzer: USB sensor averaging resolution 1..4
  FixText<100> Msg;  // identification string
};

struct KaSet {
  double Rlv = 0;  // dBm
  double Rbw = 0;  // Hz, 0 = auto
  double Vbw = 0;  // Hz, 0 = auto
  double Swt = 0;  // s, 0 = auto
  int RbwI = 0;    // ring position (USB analyzer)
  int VbwI = 0;    // ring position (USB analyzer)
  int Fst = 0;     // 1 fast (marker), 0 slow (RMS)
};

struct KrSet {
  int Att = 0;  // dB
  int Ibw = 0;  // Hz
  int Det = 0;  // 0 average, 1 peak, 2 quasi-peak
  int Ata = 0;  // automatic attenuation
  int Uni = 0;  // 1 dBm, 0 dBuV
};

