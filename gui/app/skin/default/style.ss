/* The default skin's style sheet: colour names come from skin.xml (written from the skin script's
   palette), @skinpath is this folder. One font, from Debian's fonts-noto-core, on every machine. */
QWidget { color: #StaticText; background-color: #WindowBack; font-family: "Noto Sans"; }
QToolTip { color: #StaticText; background-color: #PanelBack; border: 1px solid #Border; padding: 2px; }
QDialog, QFrame#Panel { background-color: #PanelBack; }
QPushButton { color: #ButtonText; border: 1px solid #Border; border-radius: 3px; padding: 3px 12px; background-color: #PanelBack; }
QPushButton:hover { border-color: #Accent; }
QPushButton:pressed { background-color: #WindowBack; border-color: #DeepAccent; }
QPushButton:default { border-color: #Accent; }
/* Every text button of the pages and dialogs has one face: raised from the page by its colour and
   a border, lighter under the mouse, darker while pressed, greyed when it cannot be used. */
QToolButton#CommonToolButton, QDialog#CWaitingWidget QToolButton, CUserAuthorityWidget QToolButton#EnableToolButton { color: #ButtonText; border: 1px solid #DarkBorder; border-radius: 3px; padding: 1px 4px; background-color: #ButtonFace; }
QToolButton#CommonToolButton:hover, QDialog#CWaitingWidget QToolButton:hover, CUserAuthorityWidget QToolButton#EnableToolButton:hover { border-color: #Accent; background-color: #ButtonHover; }
QToolButton#CommonToolButton:pressed, QToolButton#CommonToolButton:checked, QDialog#CWaitingWidget QToolButton:pressed, CUserAuthorityWidget QToolButton#EnableToolButton:pressed { border-color: #DeepAccent; background-color: #ButtonDown; }
/* The button that has the keyboard shows it, whatever else its state: a border twice as thick in the
   deep accent (one pixel less padding, so its text keeps its room). Enter or Space presses it. */
QToolButton#CommonToolButton:focus, QDialog#CWaitingWidget QToolButton:focus, CUserAuthorityWidget QToolButton#EnableToolButton:focus { border: 2px solid #DeepAccent; padding: 0px 3px; }
QPushButton:focus { border: 2px solid #DeepAccent; padding: 2px 11px; }
QToolButton#CommonToolButton:disabled, QDialog#CWaitingWidget QToolButton:disabled, CUserAuthorityWidget QToolButton#EnableToolButton:disabled, QPushButton:disabled { color: #DisabledText; border-color: #DisabledLine; background-color: #DisabledBack; }
QToolButton#CommonCheckButton:checked { border: 1px solid #Accent; }
/* The caption buttons: their picture on the caption's own ground, a face under the mouse and while
   pressed; a maximised window's restore button (checked) shows its picture the same way. */
QToolButton#SysMin, QToolButton#SysMax, QToolButton#SysClose { border: none; border-radius: 3px; background: transparent; }
QToolButton#SysMin:hover, QToolButton#SysMax:hover, QToolButton#SysClose:hover { background-color: #ButtonHover; }
QToolButton#SysMin:pressed, QToolButton#SysMax:pressed, QToolButton#SysClose:pressed { background-color: #ButtonDown; }
QToolButton#BtnSkin { image: url(@skinpath/buttons/skin.png); border: none; }
QToolButton#BtnUpdate { image: url(@skinpath/buttons/update.png); border: none; }
QToolButton#BtnHidenTabs { image: url(@skinpath/buttons/arrowdown.png); border: none; }
QLineEdit, QComboBox, QSpinBox { border: 1px solid #Border; border-radius: 2px; padding: 2px; background-color: #PanelBack; }
QLineEdit:focus, QComboBox:focus, QSpinBox:focus { border-color: #Accent; }
/* A field that cannot be used shows it: greyed ground, lighter text and border. */
QLineEdit:disabled, QComboBox:disabled, QSpinBox:disabled { color: #DisabledText; border-color: #DisabledLine; background-color: #DisabledBack; }
QAbstractSpinBox:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: #DisabledText; background-color: #DisabledBack; }
QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled, QGroupBox:disabled, QToolButton:disabled { color: #DisabledText; }
/* Check boxes show their box in every state; the box of a view's row too. */
QCheckBox::indicator, QAbstractItemView::indicator { width: 12px; height: 12px; border: 1px solid #DarkBorder; border-radius: 2px; background-color: #PanelBack; }
QCheckBox::indicator:hover, QAbstractItemView::indicator:hover { border-color: #Accent; }
QCheckBox::indicator:checked, QAbstractItemView::indicator:checked { image: url(@skinpath/buttons/checked.png); border-color: #Accent; }
QCheckBox::indicator:indeterminate, QAbstractItemView::indicator:indeterminate { border-color: #Accent; background-color: #LightAccent; }
QCheckBox::indicator:disabled, QAbstractItemView::indicator:disabled { border-color: #DisabledText; background-color: #DisabledBack; }
QTreeView::item:hover, QListView::item:hover { background-color: #WindowBack; }
/* A selection stays readable under the mouse and in a window that is not the active one: the
   accent with light text in the active window, a pale accent with dark text otherwise. Views
   that paint their rows themselves take the same pair from their palette. */
QTreeView::item:selected, QListView::item:selected, QTableView::item:selected { color: #OnAccent; background-color: #Accent; }
QTreeView::item:selected:!active, QListView::item:selected:!active, QTableView::item:selected:!active { color: #StaticText; background-color: #IdleSelection; }
QAbstractItemView { selection-color: #OnAccent; selection-background-color: #Accent; }
QAbstractItemView:!active { selection-color: #StaticText; selection-background-color: #IdleSelection; }
QHeaderView::section { color: #TitleTextColor; background-color: #TitleBackBegin; border: none; padding: 4px; }
QTreeView, QListView, QTableView { border: 1px solid #DarkBorder; background-color: #PanelBack; }
QFrame#MainTop, QLabel#LoginLogo { background: transparent; }
CMainTabBar QWidget { background: transparent; }
CMainTabBar QMenu { background-color: #PanelBack; border: 1px solid #Border; }
QFrame#MainLogo { border-image: url(@skinpath/logos/logo_top_main.png); }
QToolButton#MainTapButton { color: #TitleTextColor; background: transparent; border: none; padding-top: 4px; }
QToolButton#MainTapButton:hover { background-color: #PanelBack; border-top-left-radius: 5px; border-top-right-radius: 5px; }
QToolButton#MainTapButton:checked { color: #DeepAccent; background-color: #WindowBack; border-top-left-radius: 5px; border-top-right-radius: 5px; }
QToolButton#TabCloseButton, QToolButton#BtnAbout { color: #TitleTextColor; background: transparent; border: none; }
QDialog#LoginDlg QLabel, QDialog#LoginDlg QCheckBox { background: transparent; }
QToolButton#PtzButtons { background-color: #TitleBackEnd; border: none; }
QToolButton#PtzButtons:hover { background-color: #LightAccent; }
QToolButton#PtzButtons:pressed { background-color: #Accent; }
QToolButton#PtzButtons:disabled { background-color: #Border; }
QDialog#CWizardDlg, QDialog#CWaitingWidget { border: 1px solid #Border; }
QDialog#CWizardDlg QLabel, QDialog#CWizardDlg QRadioButton, QDialog#CWizardDlg QCheckBox, QDialog#CWaitingWidget QLabel { background: transparent; }
QDialog#CWizardDlg QRadioButton::indicator { width: 12px; height: 12px; border: 1px solid #Border; background-color: #PanelBack; }
QDialog#CWizardDlg QRadioButton::indicator { border-radius: 7px; }
QDialog#CWizardDlg QRadioButton::indicator:checked { background-color: #Accent; border-color: #Accent; }
QDialog#CWizardDlg QRadioButton::indicator:disabled { background-color: #WindowBack; }
CTourConfigWidget QGroupBox QWidget { background: transparent; }
CTourConfigWidget QToolButton#AddTourNodeButton { image: url(@skinpath/buttons/plus.png); border: 1px dashed #Border; border-radius: 4px; background-color: #PanelBack; }
CTourConfigWidget QToolButton#AddTourNodeButton:hover { border-color: #Accent; }
CTourConfigWidget QToolButton#TabCloseButton { image: url(@skinpath/buttons/sys_cls.png); border: none; background: transparent; }
CTourConfigWidget QToolButton#TourNodeWnd { border: 1px solid #Border; background: transparent; }
CTourConfigWidget QToolButton#TourNodeWnd:hover { border-color: #Accent; }
QToolButton#PannelButton { color: #StaticText; background: transparent; border: none; }
QToolButton#PannelButton:hover { color: #DeepAccent; }
QGroupBox { border: 1px solid #Border; border-radius: 4px; margin-top: 14px; background-color: #PanelBack; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: #DeepAccent; }
QLabel#ButtonPannelTip { color: #Muted; background: transparent; }
QGroupBox#ButtonPanelGroup QFrame { background: transparent; }
/* The split bars' boxes have no title: no room above their buttons for one. */
QGroupBox#VToolBtnPanelGroup { margin-top: 0; }
QSlider::groove:horizontal { height: 4px; border-radius: 2px; background-color: #Border; }
QSlider::handle:horizontal { width: 12px; margin: -5px 0; border-radius: 6px; background-color: #Accent; }
QMenu { background-color: #PanelBack; border: 1px solid #Border; }
QMenu::item:selected { color: #OnAccent; background-color: #Accent; }
QScrollBar:vertical { width: 10px; background: #WindowBack; }
QScrollBar::handle:vertical { min-height: 20px; border-radius: 4px; background: #Border; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
CUserListWidget QToolButton#AddUserButton { image: url(@skinpath/buttons/plus.png); border: 1px dashed #Border; border-radius: 6px; background: transparent; }
CUserListWidget QToolButton#AddUserButton:hover { border-color: #Accent; }
CUserInfoWidget { border: 1px solid #Border; border-radius: 6px; background-color: #PanelBack; }
CUserInfoWidget QToolButton#UserButton, CUserInfoWidget QToolButton#ButtonUserTag, CUserInfoWidget QToolButton#EditDeviceButton { border: none; background: transparent; }
CUserInfoWidget QToolButton#TabCloseButton { border: none; background: transparent; }
CUserAuthorityWidget QCheckBox { background: transparent; }
/* The arm settings header of the alarm arming family: white labels on its blue band. */
QWidget#AlarmHeader QLabel { background: transparent; }
