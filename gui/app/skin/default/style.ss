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
QFrame#MainTop, QTabBar#MainTabs, QLabel#LoginLogo { background: transparent; }
QTabBar#MainTabs::tab { color: #TitleTextColor; background: transparent; border: none; padding: 8px 16px; }
QTabBar#MainTabs::tab:selected { color: #StaticText; background-color: #WindowBack; border-top-left-radius: 5px; border-top-right-radius: 5px; }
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
