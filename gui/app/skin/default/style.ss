/* The default skin's style sheet: colour names come from skin.xml, @skinpath is this folder. */
QWidget { color: #StaticText; background-color: #WindowBack; }
QDialog, QFrame#Panel { background-color: #PanelBack; }
QPushButton { color: #ButtonText; border: 1px solid #Border; border-radius: 3px; padding: 3px 12px; background-color: #PanelBack; }
QPushButton:hover { border-color: #Accent; }
QPushButton:pressed { background-color: #WindowBack; }
QToolButton#CommonToolButton { border: none; background: transparent; }
QToolButton#CommonCheckButton:checked { border: 1px solid #Accent; }
QToolButton#BtnSkin { image: url(@skinpath/buttons/skin.png); border: none; }
QToolButton#BtnUpdate { image: url(@skinpath/buttons/update.png); border: none; }
QToolButton#BtnHidenTabs { image: url(@skinpath/buttons/arrowdown.png); border: none; }
QLineEdit, QComboBox, QSpinBox { border: 1px solid #Border; border-radius: 2px; padding: 2px; background-color: #PanelBack; }
QHeaderView::section { color: #TitleTextColor; background-color: #TitleBackBegin; border: none; padding: 4px; }
QTreeView, QListView, QTableView { border: 1px solid #DarkBorder; background-color: #PanelBack; }
QFrame#MainTop, QLabel#LoginLogo { background: transparent; }
CMainTabBar QWidget { background: transparent; }
CMainTabBar QMenu { background-color: #PanelBack; border: 1px solid #Border; }
QFrame#MainLogo { border-image: url(@skinpath/logos/logo_top_main.png); }
QToolButton#MainTapButton { color: #TitleTextColor; background: transparent; border: none; padding-top: 4px; }
QToolButton#MainTapButton:hover { background-color: rgba(255, 255, 255, 40); border-top-left-radius: 5px; border-top-right-radius: 5px; }
QToolButton#MainTapButton:checked { color: #StaticText; background-color: #WindowBack; border-top-left-radius: 5px; border-top-right-radius: 5px; }
QToolButton#TabCloseButton, QToolButton#BtnAbout { color: #TitleTextColor; background: transparent; border: none; }
QDialog#LoginDlg QToolButton#CommonToolButton { border: 1px solid #Border; border-radius: 3px; background-color: #PanelBack; }
QDialog#LoginDlg QToolButton#CommonToolButton:hover { border-color: #Accent; }
QDialog#LoginDlg QLabel, QDialog#LoginDlg QCheckBox { background: transparent; }
QDialog#LoginDlg QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid #Border; border-radius: 2px; background-color: #PanelBack; }
QDialog#LoginDlg QCheckBox::indicator:hover { border-color: #Accent; }
QDialog#LoginDlg QCheckBox::indicator:checked { background-color: #Accent; border-color: #Accent; }
QToolButton#PtzButtons { background-color: #Border; border: none; }
QToolButton#PtzButtons:hover { background-color: #VideoWidgetSelected; }
QToolButton#PtzButtons:pressed { background-color: #Accent; }
QToolButton#PtzButtons:disabled { background-color: #DarkBorder; }
QDialog#CWizardDlg, QDialog#CWaitingWidget { border: 1px solid #Border; }
QDialog#CWizardDlg QLabel, QDialog#CWizardDlg QRadioButton, QDialog#CWizardDlg QCheckBox, QDialog#CWaitingWidget QLabel { background: transparent; }
QDialog#CWizardDlg QToolButton#CommonToolButton, QDialog#CWaitingWidget QToolButton { border: 1px solid #Border; border-radius: 3px; background-color: #PanelBack; }
QDialog#CWizardDlg QToolButton#CommonToolButton:hover, QDialog#CWaitingWidget QToolButton:hover { border-color: #Accent; }
QDialog#CWizardDlg QCheckBox::indicator, QDialog#CWizardDlg QRadioButton::indicator { width: 12px; height: 12px; border: 1px solid #Border; background-color: #PanelBack; }
QDialog#CWizardDlg QCheckBox::indicator { border-radius: 2px; }
QDialog#CWizardDlg QRadioButton::indicator { border-radius: 7px; }
QDialog#CWizardDlg QCheckBox::indicator:checked, QDialog#CWizardDlg QRadioButton::indicator:checked { background-color: #Accent; border-color: #Accent; }
QDialog#CWizardDlg QRadioButton::indicator:disabled { background-color: #WindowBack; }
CTourConfigWidget QGroupBox QWidget { background: transparent; }
CTourConfigWidget QToolButton#AddTourNodeButton { image: url(@skinpath/buttons/plus.png); border: 1px dashed #Border; border-radius: 4px; background-color: #PanelBack; }
CTourConfigWidget QToolButton#AddTourNodeButton:hover { border-color: #Accent; }
CTourConfigWidget QToolButton#TabCloseButton { image: url(@skinpath/buttons/sys_cls.png); border: none; background: transparent; }
CTourConfigWidget QToolButton#TourNodeWnd { border: 1px solid #Border; background: transparent; }
CTourConfigWidget QToolButton#TourNodeWnd:hover { border-color: #Accent; }
