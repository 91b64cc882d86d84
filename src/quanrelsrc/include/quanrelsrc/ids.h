// Panel, control and menu ids of the operator interface.
//
// Every control gets the id 2 + its creation order on its panel; on the menu
// bar, menus, items and separators share one numbering from 2. The builders
// store each id they receive in the program-wide integer of the same name
// (R_START, P_G1_FMIN, D_AN_TYP, M_FILE_OPEN, ...). The application refers to
// the numbers; the constants in namespace qid carry the same numbers at
// compile time, for switch labels and tests.
#pragma once

// Run panel R (top-level, main window)
extern int R_DEV;
extern int R_SWP;
extern int R_DWL;
extern int R_GEN0;
extern int R_GEN1;
extern int R_ANA;
extern int R_START;
extern int R_REPEAT;
extern int R_CLOSS;
extern int R_NORM;
extern int R_NIDX;
extern int R_NCOR;
extern int R_STOP;
extern int R_DEL;
extern int R_TIME;
extern int R_FMIN;
extern int R_FMAX;
extern int R_TEXTMSG_2;
extern int R_AUTX;
extern int R_LOGX;
extern int R_OLMIN;
extern int R_OLMAX;
extern int R_AUTY;
extern int R_LOGY;
extern int R_QUIT;
extern int R_GRF;
extern int R_UNI;
extern int R_TMSG;
extern int R_TEXTMSG_3;
extern int R_TEXTMSG_4;

// Message panel MS (child of R)
extern int MS_TXT;

// Menu bar M of the run panel: menus, items and separators share one numbering
extern int M_FILE;
extern int M_FILE_OPEN;
extern int M_FILE_SAVE;
extern int M_FILE_SAVEAS;
extern int M_FILE_SEPARATOR;
extern int M_FILE_DEF;
extern int M_FILE_PRINT;
extern int M_FILE_SEPARATOR_2;
extern int M_FILE_QUIT;
extern int M_SET;
extern int M_SET_DEV;
extern int M_SET_SWP;
extern int M_RES;
extern int M_RES_CLPBRD;
extern int M_RES_SEPARATOR_4;
extern int M_RES_PRTGRF;
extern int M_RES_PRTDAT;
extern int M_RES_SEPARATOR_5;
extern int M_RES_LOADAT;
extern int M_RES_SAVDAT;
extern int M_RES_SEPARATOR_3;
extern int M_RES_SAVNRM;
extern int M_HLP;
extern int M_HLP_HELP;
extern int M_HLP_ABOUT;

// Sweep-parameter panel P
extern int P_G1_LMAX;
extern int P_G1_LMIN;
extern int P_G1_LSTE;
extern int P_G1_RF;
extern int P_G1_LSWP;
extern int P_RF_SW;
extern int P_NUM;
extern int P_DEN;
extern int P_G2_LMIN;
extern int P_IF_SW;
extern int P_G1_FMIN;
extern int P_G1_FMAX;
extern int P_G1_FCNT;
extern int P_G1_FSPN;
extern int P_G2_FMIN;
extern int P_G2_FMAX;
extern int P_G2_FCNT;
extern int P_G2_FSPN;
extern int P_AN_FMIN;
extern int P_AN_FMAX;
extern int P_AN_FCNT;
extern int P_AN_FSPN;
extern int P_FSTE;
extern int P_CNT;
extern int P_LOG;
extern int P_FXD_LO;
extern int P_FXD_IF;
extern int P_USB;
extern int P_QUIT;
extern int P_DECORATION_2;
extern int P_TEXTMSG_8;
extern int P_TEXTMSG_9;
extern int P_TEXTMSG_2;
extern int P_TEXTMSG_11;
extern int P_TEXTMSG_14;
extern int P_TEXTMSG_15;
extern int P_G2_TMSG;
extern int P_TEXTMSG_7;
extern int P_TEXTMSG_12;
extern int P_TEXTMSG_4;
extern int P_TEXTMSG_6;
extern int P_TEXTMSG_17;
extern int P_TEXTMSG;
extern int P_PICTURE;

// Device panel D
extern int D_AN_TYP;
extern int D_AN_PAD;
extern int D_AN_TGN;
extern int D_AN_RST;
extern int D_AN_TST;
extern int D_AN_OSC;
extern int D_G2_TYP;
extern int D_G2_PAD;
extern int D_G2_RST;
extern int D_G2_TST;
extern int D_G2_OSC;
extern int D_AN_IFT;
extern int D_G1_TYP;
extern int D_AN_IPA;
extern int D_G1_PAD;
extern int D_G1_RST;
extern int D_G1_TST;
extern int D_G1_OSC;
extern int D_G2_IFT;
extern int D_G2_IPA;
extern int D_AN_MSG;
extern int D_AZERO;
extern int D_G1_IFT;
extern int D_G2_MSG;
extern int D_G1_IPA;
extern int D_G2_POR;
extern int D_G1_POR;
extern int D_AN_POR;
extern int D_G1_RFP;
extern int D_AN_RFP;
extern int D_G2_RFP;
extern int D_AN_FLO;
extern int D_G2_FLO;
extern int D_G1_FLO;
extern int D_G1_BAU;
extern int D_AN_STP;
extern int D_G2_STP;
extern int D_G1_STP;
extern int D_G1_PAR;
extern int D_G2_BAU;
extern int D_G2_PAR;
extern int D_AN_BAU;
extern int D_AN_PAR;
extern int D_OK;
extern int D_G1_MSG;
extern int D_DECORATION;
extern int D_DECORATION_3;
extern int D_DECORATION_2;
extern int D_G1_USN;
extern int D_AN_DAT;
extern int D_G2_USN;
extern int D_G2_DAT;
extern int D_AN_USN;
extern int D_G1_DAT;

// Receiver settings panel KR (child of D)
extern int KR_ATT;
extern int KR_DET;
extern int KR_ATA;
extern int KR_IBW;
extern int KR_UNI;

// Compact receiver settings panel KY (child of D)
extern int KY_RBW;
extern int KY_RLV;
extern int KY_VBW;

// Analyzer settings panel KA (child of D)
extern int KA_RLV;
extern int KA_RBW;
extern int KA_SWT;
extern int KA_VBW;
extern int KA_FST;

// USB analyzer settings panel KA61 (child of D)
extern int KA61_RLV;
extern int KA61_RBW;
extern int KA61_VBW;

// Power sensor settings panel DKM (child of D)
extern int DKM_TYP;
extern int DKM_RES;

namespace qid {

// Run panel R (top-level, main window)
inline constexpr int R_DEV = 2;
inline constexpr int R_SWP = 3;
inline constexpr int R_DWL = 4;
inline constexpr int R_GEN0 = 5;
inline constexpr int R_GEN1 = 6;
inline constexpr int R_ANA = 7;
inline constexpr int R_START = 8;
inline constexpr int R_REPEAT = 9;
inline constexpr int R_CLOSS = 10;
inline constexpr int R_NORM = 11;
inline constexpr int R_NIDX = 12;
inline constexpr int R_NCOR = 13;
inline constexpr int R_STOP = 14;
inline constexpr int R_DEL = 15;
inline constexpr int R_TIME = 16;
inline constexpr int R_FMIN = 17;
inline constexpr int R_FMAX = 18;
inline constexpr int R_TEXTMSG_2 = 19;
inline constexpr int R_AUTX = 20;
inline constexpr int R_LOGX = 21;
inline constexpr int R_OLMIN = 22;
inline constexpr int R_OLMAX = 23;
inline constexpr int R_AUTY = 24;
inline constexpr int R_LOGY = 25;
inline constexpr int R_QUIT = 26;
inline constexpr int R_GRF = 27;
inline constexpr int R_UNI = 28;
inline constexpr int R_TMSG = 29;
inline constexpr int R_TEXTMSG_3 = 30;
inline constexpr int R_TEXTMSG_4 = 31;

// Message panel MS (child of R)
inline constexpr int MS_TXT = 2;

// Menu bar M of the run panel: menus, items and separators share one numbering
inline constexpr int M_FILE = 2;
inline constexpr int M_FILE_OPEN = 3;
inline constexpr int M_FILE_SAVE = 4;
inline constexpr int M_FILE_SAVEAS = 5;
inline constexpr int M_FILE_SEPARATOR = 6;
inline constexpr int M_FILE_DEF = 7;
inline constexpr int M_FILE_PRINT = 8;
inline constexpr int M_FILE_SEPARATOR_2 = 9;
inline constexpr int M_FILE_QUIT = 10;
inline constexpr int M_SET = 11;
inline constexpr int M_SET_DEV = 12;
inline constexpr int M_SET_SWP = 13;
inline constexpr int M_RES = 14;
inline constexpr int M_RES_CLPBRD = 15;
inline constexpr int M_RES_SEPARATOR_4 = 16;
inline constexpr int M_RES_PRTGRF = 17;
inline constexpr int M_RES_PRTDAT = 18;
inline constexpr int M_RES_SEPARATOR_5 = 19;
inline constexpr int M_RES_LOADAT = 20;
inline constexpr int M_RES_SAVDAT = 21;
inline constexpr int M_RES_SEPARATOR_3 = 22;
inline constexpr int M_RES_SAVNRM = 23;
inline constexpr int M_HLP = 24;
inline constexpr int M_HLP_HELP = 25;
inline constexpr int M_HLP_ABOUT = 26;

// Sweep-parameter panel P
inline constexpr int P_G1_LMAX = 2;
inline constexpr int P_G1_LMIN = 3;
inline constexpr int P_G1_LSTE = 4;
inline constexpr int P_G1_RF = 5;
inline constexpr int P_G1_LSWP = 6;
inline constexpr int P_RF_SW = 7;
inline constexpr int P_NUM = 8;
inline constexpr int P_DEN = 9;
inline constexpr int P_G2_LMIN = 10;
inline constexpr int P_IF_SW = 11;
inline constexpr int P_G1_FMIN = 12;
inline constexpr int P_G1_FMAX = 13;
inline constexpr int P_G1_FCNT = 14;
inline constexpr int P_G1_FSPN = 15;
inline constexpr int P_G2_FMIN = 16;
inline constexpr int P_G2_FMAX = 17;
inline constexpr int P_G2_FCNT = 18;
inline constexpr int P_G2_FSPN = 19;
inline constexpr int P_AN_FMIN = 20;
inline constexpr int P_AN_FMAX = 21;
inline constexpr int P_AN_FCNT = 22;
inline constexpr int P_AN_FSPN = 23;
inline constexpr int P_FSTE = 24;
inline constexpr int P_CNT = 25;
inline constexpr int P_LOG = 26;
inline constexpr int P_FXD_LO = 27;
inline constexpr int P_FXD_IF = 28;
inline constexpr int P_USB = 29;
inline constexpr int P_QUIT = 30;
inline constexpr int P_DECORATION_2 = 31;
inline constexpr int P_TEXTMSG_8 = 32;
inline constexpr int P_TEXTMSG_9 = 33;
inline constexpr int P_TEXTMSG_2 = 34;
inline constexpr int P_TEXTMSG_11 = 35;
inline constexpr int P_TEXTMSG_14 = 36;
inline constexpr int P_TEXTMSG_15 = 37;
inline constexpr int P_G2_TMSG = 38;
inline constexpr int P_TEXTMSG_7 = 39;
inline constexpr int P_TEXTMSG_12 = 40;
inline constexpr int P_TEXTMSG_4 = 41;
inline constexpr int P_TEXTMSG_6 = 42;
inline constexpr int P_TEXTMSG_17 = 43;
inline constexpr int P_TEXTMSG = 44;
inline constexpr int P_PICTURE = 45;

// Device panel D
inline constexpr int D_AN_TYP = 2;
inline constexpr int D_AN_PAD = 3;
inline constexpr int D_AN_TGN = 4;
inline constexpr int D_AN_RST = 5;
inline constexpr int D_AN_TST = 6;
inline constexpr int D_AN_OSC = 7;
inline constexpr int D_G2_TYP = 8;
inline constexpr int D_G2_PAD = 9;
inline constexpr int D_G2_RST = 10;
inline constexpr int D_G2_TST = 11;
inline constexpr int D_G2_OSC = 12;
inline constexpr int D_AN_IFT = 13;
inline constexpr int D_G1_TYP = 14;
inline constexpr int D_AN_IPA = 15;
inline constexpr int D_G1_PAD = 16;
inline constexpr int D_G1_RST = 17;
inline constexpr int D_G1_TST = 18;
inline constexpr int D_G1_OSC = 19;
inline constexpr int D_G2_IFT = 20;
inline constexpr int D_G2_IPA = 21;
inline constexpr int D_AN_MSG = 22;
inline constexpr int D_AZERO = 23;
inline constexpr int D_G1_IFT = 24;
inline constexpr int D_G2_MSG = 25;
inline constexpr int D_G1_IPA = 26;
inline constexpr int D_G2_POR = 27;
inline constexpr int D_G1_POR = 28;
inline constexpr int D_AN_POR = 29;
inline constexpr int D_G1_RFP = 30;
inline constexpr int D_AN_RFP = 31;
inline constexpr int D_G2_RFP = 32;
inline constexpr int D_AN_FLO = 33;
inline constexpr int D_G2_FLO = 34;
inline constexpr int D_G1_FLO = 35;
inline constexpr int D_G1_BAU = 36;
inline constexpr int D_AN_STP = 37;
inline constexpr int D_G2_STP = 38;
inline constexpr int D_G1_STP = 39;
inline constexpr int D_G1_PAR = 40;
inline constexpr int D_G2_BAU = 41;
inline constexpr int D_G2_PAR = 42;
inline constexpr int D_AN_BAU = 43;
inline constexpr int D_AN_PAR = 44;
inline constexpr int D_OK = 45;
inline constexpr int D_G1_MSG = 46;
inline constexpr int D_DECORATION = 47;
inline constexpr int D_DECORATION_3 = 48;
inline constexpr int D_DECORATION_2 = 49;
inline constexpr int D_G1_USN = 50;
inline constexpr int D_AN_DAT = 51;
inline constexpr int D_G2_USN = 52;
inline constexpr int D_G2_DAT = 53;
inline constexpr int D_AN_USN = 54;
inline constexpr int D_G1_DAT = 55;

// Receiver settings panel KR (child of D)
inline constexpr int KR_ATT = 2;
inline constexpr int KR_DET = 3;
inline constexpr int KR_ATA = 4;
inline constexpr int KR_IBW = 5;
inline constexpr int KR_UNI = 6;

// Compact receiver settings panel KY (child of D)
inline constexpr int KY_RBW = 2;
inline constexpr int KY_RLV = 3;
inline constexpr int KY_VBW = 4;

// Analyzer settings panel KA (child of D)
inline constexpr int KA_RLV = 2;
inline constexpr int KA_RBW = 3;
inline constexpr int KA_SWT = 4;
inline constexpr int KA_VBW = 5;
inline constexpr int KA_FST = 6;

// USB analyzer settings panel KA61 (child of D)
inline constexpr int KA61_RLV = 2;
inline constexpr int KA61_RBW = 3;
inline constexpr int KA61_VBW = 4;

// Power sensor settings panel DKM (child of D)
inline constexpr int DKM_TYP = 2;
inline constexpr int DKM_RES = 3;

}  // namespace qid
