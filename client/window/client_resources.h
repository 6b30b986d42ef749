// Resource and control numbers shared by client.rc and the code.
#pragma once

#define IDD_SETTINGS 100
#define IDC_SERVER 101
#define IDC_HOSTNAME 102
#define IDC_USERNAME 103
#define IDC_PASSWORD 104
#define IDC_CHECKIPURL 105
#define IDC_INTERVAL 106
#define IDC_PROVIDER 107
#define IDC_SERVERHINT 108
#define IDC_USERHINT 109
#define IDC_REFRESHDAYS 110
#define IDC_PROXY 111
#define IDC_IPV4 112
#define IDC_IPV6 113
#define IDC_IPV6CHECKURL 114
// The fields each preset shows or hides, with their labels and hints.
#define IDC_SERVERLABEL 115
#define IDC_HOSTLABEL 116
#define IDC_HOSTHINT 117
#define IDC_USERLABEL 118
#define IDC_PASSWORDLABEL 119
#define IDC_PASSWORDHINT 120
#define IDC_SECRET2LABEL 121
#define IDC_SECRET2 122
#define IDC_SECRET2HINT 123
#define IDC_ZONELABEL 124
#define IDC_ZONE 125
#define IDC_ZONEHINT 126
#define IDC_CREATEHINT 127
// The account's name (typed for a new account, shown for a named one) and
// the hints of the values every account shares.
#define IDC_ACCOUNTNAMELABEL 128
#define IDC_ACCOUNTNAME 129
#define IDC_CHECKIPURLHINT 130
#define IDC_PROXYHINT 131
#define IDC_IPV6CHECKURLHINT 132

// The elevated editor of the machine's accounts: its list and buttons.
#define IDD_ACCOUNTS 150

// The notification-area icon's states.
#define IDI_TRAY_UPDATED 200
#define IDI_TRAY_WORKING 201
#define IDI_TRAY_STOPPED 202
#define IDI_TRAY_TROUBLE 203

// The window's commands, from its buttons and its icon's menu alike (sent
// as WM_COMMAND to the window).
#define IDC_SETTINGS_BUTTON 2000
#define IDC_UPDATE_NOW 2001
#define IDC_OPEN_LOG 2002
#define IDC_EXIT 2003
// From two accounts on, the window lists them; these act on the list.
#define IDC_ADD_ACCOUNT 2004
#define IDC_REMOVE_ACCOUNT 2005
#define IDC_ACCOUNT_LIST 2006
