#pragma once

// Every number of the language table that the program shows, named by its
// role. Code never uses a bare text number; a text not listed here is added
// here first.
namespace kvx::txt {

// Menus, tool hints and the main window
constexpr int kMenuFile = 0;
constexpr int kMenuEdit = 1;
constexpr int kMenuComm = 2;  // also the progress window's caption
constexpr int kMenuSettings = 3;
constexpr int kMenuHelp = 4;
constexpr int kMenuNew = 5;
constexpr int kMenuOpen = 6;
constexpr int kMenuSaveAll = 7;
constexpr int kMenuSaveAs = 8;
constexpr int kMenuImport = 9;
constexpr int kMenuPrint = 10;
constexpr int kMenuClose = 11;
constexpr int kMenuAdd = 12;
constexpr int kMenuEditRecord = 13;
constexpr int kMenuDelete = 14;
constexpr int kMenuOpenBackup = 15;
constexpr int kMenuCut = 16;
constexpr int kMenuCopy = 17;
constexpr int kMenuPaste = 18;
constexpr int kMenuCommSetup = 19;  // also the start panel's LabelSetup
constexpr int kMenuAppSetup = 20;
constexpr int kMenuPassChange = 21;
constexpr int kMenuUpload = 22;
constexpr int kMenuDownload = 23;
constexpr int kMenuOnlineStart = 24;
constexpr int kMenuOnlineStop = 25;
constexpr int kMenuAbout = 26;
constexpr int kMenuExit = 30;
constexpr int kMenuLogin = 33;  // also the start panel's login label
constexpr int kMenuLogout = 34;
constexpr int kMenuOpenMonitoring = 70;
constexpr int kMenuSaveMonitoringAs = 71;
constexpr int kMenuExport = 72;
constexpr int kMenuFind = 140;
constexpr int kMenuFindNext = 141;
constexpr int kMenuMonitor = 230;

// Column headers and page captions
constexpr int kColPosition = 27;
constexpr int kColSerial = 28;
constexpr int kColButtons = 29;         // also the online panel's LLastBtn
constexpr int kColOutputFunction = 31;  // followed by the output number
constexpr int kColOutputTime = 32;      // followed by the output number
constexpr int kColFunction = 150;
constexpr int kColChannels = 151;  // also the record editor's ChanelsGroup
constexpr int kColTime = 152;
constexpr int kUserNumberCaption = 153;  // also the settings' UserIDLabel
constexpr int kUser1Caption = 154;
constexpr int kUser2Caption = 155;
constexpr int kUser3Caption = 156;
constexpr int kUser4Caption = 157;
constexpr int kPageMemory = 158;
constexpr int kPageUser = 159;
constexpr int kPageBattery = 200;
constexpr int kPageHistory = 215;
constexpr int kPageMonitor = 231;  // also the monitoring set-up in the save question

// Online panel and working notices
constexpr int kOnlineLastTx = 35;
constexpr int kOnlineLastMem = 36;
constexpr int kOnlineAdd = 38;
constexpr int kInfoWorking = 44;
constexpr int kInfoBuildingViews = 48;

// Record editor, transmitter types and command blocks
constexpr int kEditProjectorPage = 49;
constexpr int kEditCaption = 50;
constexpr int kEditUserInfoPage = 51;  // also the event dialog's UserGroup
constexpr int kEditMemLabel = 52;
constexpr int kEditSerialLabel = 53;
constexpr int kEditTxTypeLabel = 54;  // also the File view's transmitter type header
constexpr int kEditButtonLabel = 55;
constexpr int kEditReleLabel = 56;
constexpr int kEditFunkceLabel = 58;
constexpr int kEditTimeGroup = 59;
constexpr int kEditRuleBroken = 78;  // also a buttons sum above F
constexpr int kEditFunctionWithoutCode = 79;
constexpr int kSerialNotValid = 138;
constexpr int kEditTimeNotShown = 139;
constexpr int kEditInputRadio = 160;
constexpr int kProjCommandLabel = 280;  // followed by the row number
constexpr int kProjRepeatLabel = 281;
constexpr int kProjCodeBox = 282;
constexpr int kProjDeviceLabel = 283;
constexpr int kProjCommandColumn = 284;
constexpr int kProjSpeedLabel = 285;
constexpr int kProjDataLabel = 286;
constexpr int kProjParityLabel = 287;
constexpr int kProjHelpLabel = 289;
constexpr int kProjParityEven = 290;
constexpr int kProjParityOdd = 291;
constexpr int kProjDelayLabel = 292;  // followed by " (s)"
constexpr int kProjGroupLabel = 293;
// A text a file keeps: a "#" in a "#"-separated field, or a character outside the code page.
constexpr int kEditCharNotStorable = 294;
constexpr int kProjCommandTooLong = 295;
constexpr int kProjParityNotValid = 296;
constexpr int kProjDataBitsNotValid = 297;
constexpr int kProjSpeedNotValid = 298;

// Login, password and transfers
constexpr int kLoginCaption = 60;
constexpr int kLoginRxType = 61;  // also the password change's LabelRxType
constexpr int kLoginPassword = 62;
constexpr int kLoginFirstLog = 63;
constexpr int kPassChangeCaption = 65;
constexpr int kPassChangeOld = 66;
constexpr int kPassChangeNew = 67;
constexpr int kPassChangeFirstLog = 68;
constexpr int kProgressUpload = 75;
constexpr int kProgressDownload = 76;
constexpr int kAskCloseOtherModelFile = 77;
constexpr int kLoginNoModel = 90;
constexpr int kOtherReceiver = 92;
constexpr int kNothingToUpload = 93;  // the records came from neither the receiver nor a file
constexpr int kAskUpload = 95;
constexpr int kAskStopUpload = 98;
constexpr int kPasswordTooLong = 100;  // the new password
constexpr int kCommError = 110;        // a reason follows
constexpr int kReasonNoIdentity = 112;
constexpr int kReasonNotWritten = 114;
constexpr int kReasonNotRead = 118;
constexpr int kPortNotOpened = 120;
constexpr int kNoLink = 121;
constexpr int kReadAddressTooHigh = 122;
constexpr int kReadTypeNotValid = 123;
constexpr int kLoginPasswordTooLong = 133;
constexpr int kWrongPassword = 134;
constexpr int kPasswordEndsWithBlank = 299;  // the receiver drops trailing blanks
// A file name the settings keep, or a password, with a character outside the
// code page; a file name follows.
constexpr int kNameNotInCodePage = 300;
// A library loaded at first use is missing; " - " and what it reads, if one kind, and its file follow.
constexpr int kLibraryMissingPictures = 301;
constexpr int kLibraryMissingSounds = 302;
constexpr int kLibraryMissingPrinting = 306;
// After kCommError: the new password was taken, the identity not read back.
constexpr int kPasswordWrittenNotReadBack = 303;

// Connection settings
constexpr int kCommSetupCaption = 40;
constexpr int kCommSetupNumLabel = 41;
constexpr int kCommSetupSpeedLabel = 42;
constexpr int kCommSetupModeLabel = 43;
constexpr int kCommSetupBadAddress = 101;
constexpr int kCommSetupBadTcpPort = 102;
constexpr int kCommSetupBadPort = 135;
constexpr int kCommSetupBadSpeed = 136;
constexpr int kCommSetupConnType = 147;
constexpr int kCommSetupAddressLabel = 148;
constexpr int kCommSetupPortLabel = 149;

// Files
constexpr int kCannotOpen = 80;  // the file name is appended
constexpr int kImageMismatch = 81;
constexpr int kWrongFormat = 82;  // the file name is appended
// What to do about a function table that cannot be read; the program's folder follows.
constexpr int kFunctionTableRestore = 305;
constexpr int kAskSaveChanges = 84;
constexpr int kFileModelUnknown = 85;
constexpr int kFileOtherModel = 86;
constexpr int kFileMorePositions = 87;
constexpr int kStatusSaved = 88;
constexpr int kStatusReceptionRetries = 304;  // a reception's read tried again
constexpr int kListFileKept = 89;             // the list file's name and its kept copy's follow
constexpr int kNoFreePosition = 94;
constexpr int kAskImportComments = 96;
constexpr int kAskSaveBeforeOpen = 97;
constexpr int kNewNoModel = 99;
constexpr int kNewCaption = 163;  // also the start panel's LabelNew
constexpr int kNewLabel = 167;

// Find
constexpr int kFindCaption = 142;
constexpr int kFindLabel = 143;
constexpr int kFindColumns = 144;
constexpr int kFindAllColumns = 145;
constexpr int kFindNotFound = 146;

// Online mode, battery list and history
constexpr int kOnlineNotSupported = 113;
constexpr int kOnlineSeventhReadFailed = 125;
constexpr int kProgressOnlineRetry = 126;
constexpr int kColLastReception = 168;
constexpr int kColBattery = 169;
constexpr int kBatteryClearBox0 = 201;
constexpr int kBatteryClearBox1 = 202;
constexpr int kBatteryClearBox2 = 203;
constexpr int kBatteryLow = 204;
constexpr int kBatteryChanged = 205;
constexpr int kBatteryClearButton = 212;
constexpr int kColReceptionTime = 216;
constexpr int kBatteryGood = 217;

// Application settings, start panel and About box
constexpr int kSetupBasicPage = 103;
constexpr int kSetupStartUpPage = 104;
constexpr int kSetupOnlinePage = 105;
constexpr int kWelcomeCaption = 161;
constexpr int kWelcomeTitle = 162;
constexpr int kWelcomeOpen = 164;
constexpr int kWelcomeOpen2 = 165;
constexpr int kWelcomeShowBox = 166;
constexpr int kSetupCaption = 170;
constexpr int kSetupLanguage = 171;
constexpr int kSetupBackupBox = 172;
constexpr int kSetupWelcomeBox = 173;
constexpr int kSetupFindBox = 174;
constexpr int kSetupSortGroup = 175;
constexpr int kSetupColLabel = 176;
constexpr int kSetupColUp = 177;
constexpr int kSetupColDown = 178;
constexpr int kSetupUserGroup = 179;
constexpr int kSetupVisibleLabel = 180;
constexpr int kSetupMonitorGroup = 182;
constexpr int kSetupMonitorTestLabel = 183;
constexpr int kAboutCaption = 190;
constexpr int kAboutComm = 191;
constexpr int kAboutVersion = 192;
constexpr int kAboutSupport = 193;
constexpr int kAboutClose = 194;
constexpr int kSetupSoundGroup = 196;
constexpr int kSoundOff = 197;
constexpr int kSoundCard = 198;
constexpr int kSoundSpeaker = 199;
constexpr int kSetupBatteryLevel = 206;
constexpr int kLevelOff = 207;  // the four levels that follow keep this order
constexpr int kLevelReceiverMemory = 208;
constexpr int kLevelApplicationMemory = 209;
constexpr int kLevelBoth = 210;
constexpr int kLevelAll = 211;
constexpr int kSetupHistoryLevel = 218;
constexpr int kSetupBeepBox = 219;
constexpr int kSetupHistoryLengthGroup = 220;
constexpr int kSetupHistoryLengthLabel2 = 221;
constexpr int kSetupHistoryLengthLabel1 = 223;
constexpr int kSetupHistoryClearBox = 224;
constexpr int kSetupDownloadBox = 270;
constexpr int kSetupOnlineBox = 271;
constexpr int kSetupMonitorBox = 272;
constexpr int kSetupOpenDataBox = 273;
constexpr int kSetupOpenMonitorBox = 274;
constexpr int kSetupOpenFileButton = 275;

// Monitoring: messages, events, picks and monitoring mode
constexpr int kPickCaption = 73;
constexpr int kPickLabel = 74;
constexpr int kEventExists = 127;
constexpr int kMsgPictureSize = 225;
constexpr int kColWindowPicture = 226;
constexpr int kMsgPlayButton = 227;
constexpr int kYesMark = 228;
constexpr int kColMessage = 232;  // also the message heading
constexpr int kColMessageText = 233;
constexpr int kColColour = 234;
constexpr int kColBlink = 235;
constexpr int kColSound = 236;
constexpr int kMsgSoundFileLabel = 237;
constexpr int kMsgOpenFileButton = 238;
constexpr int kColActivationTime = 239;
constexpr int kMonitorActiveGroup = 240;
constexpr int kMonitorDeactiveGroup = 241;
constexpr int kMonitorAddEvent = 242;
constexpr int kMonitorEditEvent = 243;
constexpr int kMonitorRemoveEvent = 244;
constexpr int kPickBySerial = 245;
constexpr int kPickFromMemoryView = 246;
constexpr int kPickFromFileView = 247;
constexpr int kPickFromHistory = 248;
constexpr int kMsgCaption = 250;
constexpr int kEventCaption = 251;
constexpr int kMonitorEndButton = 252;
constexpr int kMessageClearBox1 = 253;
constexpr int kMessageClearButton = 254;
constexpr int kMsgPictureLabel = 255;
constexpr int kColSize = 257;  // also the message dialog's SizeLabel
constexpr int kMsgActiveLabel = 258;
constexpr int kMsgWindowLabel = 259;
constexpr int kSoundKind1 = 260;
constexpr int kSoundKind2 = 261;
constexpr int kSoundKind3 = 262;
constexpr int kSoundKind4 = 263;
constexpr int kSoundKindOwnFile = 264;  // kind 6
constexpr int kSoundKind5 = 265;

}  // namespace kvx::txt
