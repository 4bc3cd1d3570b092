<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>ByteLimit</name>
        <message>
            <source>Maximum character limit is</source>
            <translation>最大字符数为</translation>
        </message>
        <message>
            <source>%1 bytes (a character outside ASCII takes 2 to 4)</source>
            <translation>%1 字节（非 ASCII 字符占 2 到 4 字节）</translation>
        </message>
        <message>
            <source>%1 characters, %2 bytes (a character outside ASCII takes 2 to 4)</source>
            <translation>%1 个字符，%2 字节（非 ASCII 字符占 2 到 4 字节）</translation>
        </message>
        <message>
            <source>At most %1 characters and %2 bytes (a character outside ASCII takes 2 to 4 bytes)</source>
            <translation>最多 %1 个字符、%2 字节（非 ASCII 字符占 2 到 4 字节）</translation>
        </message>
        <message>
            <source>At most %1 bytes: %1 plain letters, fewer characters of other scripts (2 to 4 bytes each)</source>
            <translation>最多 %1 字节：%1 个英文字母，其他文字的字符更少（每个 2 到 4 字节）</translation>
        </message>
    </context>
    <context>
        <name>CAboutDialog</name>
        <message>
            <source>Logo</source>
            <translation>标志</translation>
        </message>
        <message>
            <source>Name:</source>
            <translation>名称：</translation>
        </message>
        <message>
            <source>Version:</source>
            <translation>版本：</translation>
        </message>
        <message>
            <source>Release Date:</source>
            <translation>发布日期：</translation>
        </message>
        <message>
            <source>Email:</source>
            <translation>邮箱：</translation>
        </message>
        <message>
            <source>HomePage:</source>
            <translation>主页：</translation>
        </message>
    </context>
    <context>
        <name>CAddViewProjectDlg</name>
        <message>
            <source>Add View</source>
            <translation>添加视图</translation>
        </message>
        <message>
            <source>Name:</source>
            <translation>名称：</translation>
        </message>
        <message>
            <source>Input view name please</source>
            <translation>请输入视图名称</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>保存</translation>
        </message>
        <message>
            <source>Input view name!</source>
            <translation>请输入视图名称！</translation>
        </message>
        <message>
            <source>View name</source>
            <translation>视图名称</translation>
        </message>
        <message>
            <source>Maximum character limit is</source>
            <translation>最大字符数为</translation>
        </message>
        <message>
            <source>Group name can't contains American single quotes!</source>
            <translation>名称不能包含英文单引号！</translation>
        </message>
    </context>
    <context>
        <name>CCaptureDialog</name>
        <message>
            <source>Capture Infomation</source>
            <translation>抓图信息</translation>
        </message>
        <message>
            <source>Picture</source>
            <translation>图片</translation>
        </message>
        <message>
            <source>Device:</source>
            <translation>设备：</translation>
        </message>
        <message>
            <source>Channel:</source>
            <translation>通道：</translation>
        </message>
        <message>
            <source>Time:</source>
            <translation>时间：</translation>
        </message>
        <message>
            <source>Format:</source>
            <translation>格式：</translation>
        </message>
        <message>
            <source>Size:</source>
            <translation>尺寸：</translation>
        </message>
        <message>
            <source>Reason:</source>
            <translation>原因：</translation>
        </message>
        <message>
            <source>Save Path:</source>
            <translation>保存路径：</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>保存</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <source>Daily maintenance</source>
            <translation>日常维护</translation>
        </message>
        <message>
            <source>Open Directory</source>
            <translation>打开目录</translation>
        </message>
    </context>
    <context>
        <name>CColorControlWidget</name>
        <message>
            <source>Reset</source>
            <translation>重置</translation>
        </message>
        <message>
            <source>SetDefault</source>
            <translation>恢复默认</translation>
        </message>
    </context>
    <context>
        <name>CDeviceTree</name>
        <message>
            <source>Remove</source>
            <translation>删除</translation>
        </message>
        <message>
            <source>Sync all device System Time</source>
            <translation>同步所有设备系统时间</translation>
        </message>
        <message>
            <source>OpenAll By Main Stream</source>
            <translation>全部以主码流打开</translation>
        </message>
        <message>
            <source>OpenAll By Sub Stream</source>
            <translation>全部以子码流打开</translation>
        </message>
        <message>
            <source>CloseAll Channels</source>
            <translation>关闭所有通道</translation>
        </message>
        <message>
            <source>Reboot Device</source>
            <translation>重启设备</translation>
        </message>
        <message>
            <source>Sync The System Time</source>
            <translation>同步系统时间</translation>
        </message>
        <message>
            <source>Talk</source>
            <translation>对讲</translation>
        </message>
        <message>
            <source>Config</source>
            <translation>配置</translation>
        </message>
        <message>
            <source>Main Stream</source>
            <translation>主码流</translation>
        </message>
        <message>
            <source>Extra Stream</source>
            <translation>子码流</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>No Power!</source>
            <translation>无权限！</translation>
        </message>
    </context>
    <context>
        <name>CDeviceTreeWidget</name>
        <message>
            <source>Devices</source>
            <translation>设备</translation>
        </message>
        <message>
            <source>View</source>
            <translation>视图</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>删除</translation>
        </message>
        <message>
            <source>Select Some Channels Please!</source>
            <translation>请选择通道！</translation>
        </message>
    </context>
    <context>
        <name>CDialogTitle</name>
        <message>
            <source>Max</source>
            <translation>最大化</translation>
        </message>
        <message>
            <source>Normal</source>
            <translation>还原</translation>
        </message>
    </context>
    <context>
        <name>CFuncWidgetManager</name>
        <message>
            <source>%1: this function is not in this build.</source>
            <translation>%1：此版本未包含该功能。</translation>
        </message>
        <message>
            <source>Snapshot</source>
            <translation>抓图</translation>
        </message>
        <message>
            <source>Hide alarm tip</source>
            <translation>隐藏报警提示</translation>
        </message>
        <message>
            <source>Quit</source>
            <translation>退出</translation>
        </message>
        <message>
            <source>load picture failed</source>
            <translation>加载图片失败</translation>
        </message>
    </context>
    <context>
        <name>CGlobalLogic</name>
        <message>
            <source>Success</source>
            <translation>成功</translation>
        </message>
        <message>
            <source>Invalid Param</source>
            <translation>参数无效</translation>
        </message>
        <message>
            <source>Device Not Exist</source>
            <translation>设备不存在</translation>
        </message>
        <message>
            <source>Offline</source>
            <translation>离线</translation>
        </message>
        <message>
            <source>Timeout</source>
            <translation>超时</translation>
        </message>
        <message>
            <source>Connect Server Error!</source>
            <translation>连接服务器失败！</translation>
        </message>
        <message>
            <source>Group Not Exist</source>
            <translation>分组不存在</translation>
        </message>
        <message>
            <source>Invalid Password</source>
            <translation>密码错误</translation>
        </message>
        <message>
            <source>User Not Exist</source>
            <translation>用户不存在</translation>
        </message>
        <message>
            <source>Device Name Is Exist</source>
            <translation>设备名称已存在</translation>
        </message>
        <message>
            <source>Device IP Is Exist</source>
            <translation>设备IP已存在</translation>
        </message>
        <message>
            <source>Group Is Exist</source>
            <translation>分组已存在</translation>
        </message>
        <message>
            <source>No power</source>
            <translation>无权限</translation>
        </message>
        <message>
            <source>Function is not supported</source>
            <translation>不支持该功能</translation>
        </message>
        <message>
            <source>User is Locked</source>
            <translation>用户已锁定</translation>
        </message>
        <message>
            <source>In BlackList</source>
            <translation>在黑名单中</translation>
        </message>
        <message>
            <source>Take effect affter reboot device</source>
            <translation>重启设备后生效</translation>
        </message>
        <message>
            <source>Unknow Error</source>
            <translation>未知错误</translation>
        </message>
        <message>
            <source>Device is not connected</source>
            <translation>设备未连接</translation>
        </message>
        <message>
            <source>Device is not existing</source>
            <translation>设备不存在</translation>
        </message>
        <message>
            <source>Open file error</source>
            <translation>打开文件失败</translation>
        </message>
        <message>
            <source>No enough Memory</source>
            <translation>内存不足</translation>
        </message>
        <message>
            <source>Invalid Format</source>
            <translation>格式无效</translation>
        </message>
        <message>
            <source>Update part fail</source>
            <translation>部分升级失败</translation>
        </message>
        <message>
            <source>Invalid hardware</source>
            <translation>硬件不匹配</translation>
        </message>
        <message>
            <source>Invalid vendor</source>
            <translation>厂商不匹配</translation>
        </message>
        <message>
            <source>Invalid compalible</source>
            <translation>兼容性不匹配</translation>
        </message>
        <message>
            <source>Invalid version</source>
            <translation>版本不匹配</translation>
        </message>
        <message>
            <source>Invalid wifi drive</source>
            <translation>无线驱动不匹配</translation>
        </message>
        <message>
            <source>Unkown error</source>
            <translation>未知错误</translation>
        </message>
        <message>
            <source>Capture Failed!</source>
            <translation>抓图失败！</translation>
        </message>
        <message>
            <source>Reboot error</source>
            <translation>重启失败</translation>
        </message>
        <message>
            <source>Reboot device success</source>
            <translation>重启设备成功</translation>
        </message>
        <message>
            <source>Stream Type:</source>
            <translation>码流类型：</translation>
        </message>
        <message>
            <source>Main Stream</source>
            <translation>主码流</translation>
        </message>
        <message>
            <source>Sub Stream</source>
            <translation>子码流</translation>
        </message>
        <message>
            <source>Local Playback</source>
            <translation>本地回放</translation>
        </message>
        <message>
            <source>Device Playback</source>
            <translation>设备回放</translation>
        </message>
        <message>
            <source>Unknow</source>
            <translation>未知</translation>
        </message>
        <message>
            <source>View Name</source>
            <translation>视图名称</translation>
        </message>
    </context>
    <context>
        <name>CHomeWidget</name>
        <message>
            <source>General Functions</source>
            <translation>常用功能</translation>
        </message>
        <message>
            <source>Config Manager</source>
            <translation>配置管理</translation>
        </message>
        <message>
            <source>Extensions</source>
            <translation>扩展功能</translation>
        </message>
    </context>
    <context>
        <name>CLoadingWidget</name>
        <message>
            <source>Upgrade</source>
            <translation>升级</translation>
        </message>
        <message>
            <source>Device:</source>
            <translation>设备：</translation>
        </message>
        <message>
            <source>Upgrade Failed</source>
            <translation>升级失败</translation>
        </message>
        <message>
            <source>Upgrade Success</source>
            <translation>升级成功</translation>
        </message>
        <message>
            <source>Downloading</source>
            <translation>正在下载</translation>
        </message>
        <message>
            <source>SendData</source>
            <translation>正在发送数据</translation>
        </message>
        <message>
            <source>Upgrading</source>
            <translation>正在升级</translation>
        </message>
    </context>
    <context>
        <name>CLoginDlg</name>
        <message>
            <source>Local</source>
            <translation>本地</translation>
        </message>
        <message>
            <source>Cloud</source>
            <translation>云</translation>
        </message>
        <message>
            <source>Platform</source>
            <translation>平台</translation>
        </message>
        <message>
            <source>VELK</source>
            <translation>VELK</translation>
        </message>
        <message>
            <source>Register</source>
            <translation>注册</translation>
        </message>
        <message>
            <source>Account Type:</source>
            <translation>账户类型：</translation>
        </message>
        <message>
            <source>UserName:</source>
            <translation>用户名：</translation>
        </message>
        <message>
            <source>Password:</source>
            <translation>密码：</translation>
        </message>
        <message>
            <source>Remember Password</source>
            <translation>记住密码</translation>
        </message>
        <message>
            <source>Don't have an account?</source>
            <translation>还没有账户？</translation>
        </message>
        <message>
            <source>Login</source>
            <translation>登录</translation>
        </message>
        <message>
            <source>Exit</source>
            <translation>退出</translation>
        </message>
        <message>
            <source>LICENSE</source>
            <translation>许可协议</translation>
        </message>
        <message>
            <source>Identification failed: user is empty!</source>
            <translation>验证失败：用户名为空！</translation>
        </message>
    </context>
    <context>
        <name>CMainTabBar</name>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
    </context>
    <context>
        <name>CModelManager</name>
        <message>
            <source>Name</source>
            <translation>名称</translation>
        </message>
        <message>
            <source>IP/Port</source>
            <translation>IP/端口</translation>
        </message>
        <message>
            <source>Vendor</source>
            <translation>厂商</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>分组</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>状态</translation>
        </message>
        <message>
            <source>Operation</source>
            <translation>操作</translation>
        </message>
        <message>
            <source>No.</source>
            <translation>序号</translation>
        </message>
        <message>
            <source>Processing Status</source>
            <translation>处理状态</translation>
        </message>
        <message>
            <source>Alarm Type</source>
            <translation>报警类型</translation>
        </message>
        <message>
            <source>Time</source>
            <translation>时间</translation>
        </message>
        <message>
            <source>Device</source>
            <translation>设备</translation>
        </message>
        <message>
            <source>Channel</source>
            <translation>通道</translation>
        </message>
        <message>
            <source>Plan Name</source>
            <translation>计划名称</translation>
        </message>
        <message>
            <source>Plan Description</source>
            <translation>计划描述</translation>
        </message>
        <message>
            <source>Device Name</source>
            <translation>设备名称</translation>
        </message>
        <message>
            <source>Device Status</source>
            <translation>设备状态</translation>
        </message>
        <message>
            <source>Device Type</source>
            <translation>设备类型</translation>
        </message>
        <message>
            <source>Upgrade Progress</source>
            <translation>升级进度</translation>
        </message>
        <message>
            <source>Result</source>
            <translation>结果</translation>
        </message>
        <message>
            <source>Video Loss</source>
            <translation>视频丢失</translation>
        </message>
        <message>
            <source>Exteranl</source>
            <translation>外部报警</translation>
        </message>
        <message>
            <source>Motion Detect</source>
            <translation>移动侦测</translation>
        </message>
        <message>
            <source>VideoAnalyse</source>
            <translation>智能分析</translation>
        </message>
        <message>
            <source>Video Blind</source>
            <translation>视频遮挡</translation>
        </message>
        <message>
            <source>Disk  Full</source>
            <translation>磁盘满</translation>
        </message>
        <message>
            <source>Disk Error</source>
            <translation>磁盘错误</translation>
        </message>
        <message>
            <source>Happen </source>
            <translation>发生 </translation>
        </message>
        <message>
            <source>Stop</source>
            <translation>停止</translation>
        </message>
        <message>
            <source>Happen</source>
            <translation>发生</translation>
        </message>
        <message>
            <source>Unprocess</source>
            <translation>未处理</translation>
        </message>
        <message>
            <source>Processed</source>
            <translation>已处理</translation>
        </message>
        <message>
            <source>Default Group</source>
            <translation>默认分组</translation>
        </message>
        <message>
            <source>Not Available</source>
            <translation>不可用</translation>
        </message>
        <message>
            <source>Not Connnected</source>
            <translation>未连接</translation>
        </message>
        <message>
            <source>Not Connected</source>
            <translation>未连接</translation>
        </message>
        <message>
            <source>Connected</source>
            <translation>已连接</translation>
        </message>
        <message>
            <source>Offline</source>
            <translation>离线</translation>
        </message>
        <message>
            <source>Onvif</source>
            <translation>Onvif</translation>
        </message>
        <message>
            <source>DH</source>
            <translation>DH</translation>
        </message>
        <message>
            <source>JC</source>
            <translation>JC</translation>
        </message>
    </context>
    <context>
        <name>CMonitorWidget</name>
        <message>
            <source>Fish Mode</source>
            <translation>鱼眼模式</translation>
        </message>
        <message>
            <source>Video Proportion</source>
            <translation>画面比例</translation>
        </message>
        <message>
            <source>Auto</source>
            <translation>自动</translation>
        </message>
        <message>
            <source>Original</source>
            <translation>原始</translation>
        </message>
        <message>
            <source>4:3</source>
            <translation>4:3</translation>
        </message>
        <message>
            <source>16:9</source>
            <translation>16:9</translation>
        </message>
        <message>
            <source>Record</source>
            <translation>录像</translation>
        </message>
        <message>
            <source>Snapshot</source>
            <translation>抓图</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>音频</translation>
        </message>
        <message>
            <source>PTZ</source>
            <translation>云台</translation>
        </message>
        <message>
            <source>Video Color</source>
            <translation>视频颜色</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>Ceil</source>
            <translation>吸顶</translation>
        </message>
        <message>
            <source>Wall</source>
            <translation>壁挂</translation>
        </message>
    </context>
    <context>
        <name>CMyCloudWidget</name>
        <message>
            <source>CMyCloudWidget</source>
            <translation>我的云</translation>
        </message>
        <message>
            <source>Server Address</source>
            <translation>服务器地址</translation>
        </message>
        <message>
            <source>Server Port</source>
            <translation>服务器端口</translation>
        </message>
        <message>
            <source>UserName</source>
            <translation>用户名</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>密码</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
    </context>
    <context>
        <name>CPlayViewWidget</name>
        <message>
            <source>1/8X</source>
            <translation>1/8X</translation>
        </message>
        <message>
            <source>1/4X</source>
            <translation>1/4X</translation>
        </message>
        <message>
            <source>1/2X</source>
            <translation>1/2X</translation>
        </message>
        <message>
            <source>1X</source>
            <translation>1X</translation>
        </message>
        <message>
            <source>2X</source>
            <translation>2X</translation>
        </message>
        <message>
            <source>4X</source>
            <translation>4X</translation>
        </message>
        <message>
            <source>8X</source>
            <translation>8X</translation>
        </message>
    </context>
    <context>
        <name>CPointTourDialog</name>
        <message>
            <source>Add</source>
            <translation>添加</translation>
        </message>
        <message>
            <source>Remove</source>
            <translation>删除</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>清空</translation>
        </message>
        <message>
            <source>Cruise:</source>
            <translation>巡航：</translation>
        </message>
        <message>
            <source>Preset:</source>
            <translation>预置点：</translation>
        </message>
        <message>
            <source>Stay Time</source>
            <translation>停留时间</translation>
        </message>
        <message>
            <source>Add preset succeed</source>
            <translation>添加预置点成功</translation>
        </message>
        <message>
            <source>Stay time must be more than 5 seconds</source>
            <translation>停留时间必须大于5秒</translation>
        </message>
        <message>
            <source>Delete preset succeed</source>
            <translation>删除预置点成功</translation>
        </message>
        <message>
            <source>Clear preset succeed</source>
            <translation>清空预置点成功</translation>
        </message>
    </context>
    <context>
        <name>CPtzCtrlPanel</name>
        <message>
            <source>Step</source>
            <translation>步长</translation>
        </message>
        <message>
            <source>Preset:</source>
            <translation>预置点：</translation>
        </message>
        <message>
            <source>Cruise:</source>
            <translation>巡航：</translation>
        </message>
    </context>
    <context>
        <name>CSysBaseConfig</name>
        <message>
            <source>SimpChinese</source>
            <translation>简体中文</translation>
        </message>
        <message>
            <source>Russian</source>
            <translation>俄语</translation>
        </message>
        <message>
            <source>TradChinese</source>
            <translation>繁体中文</translation>
        </message>
        <message>
            <source>Portugues(Br)</source>
            <translation>葡萄牙语(巴西)</translation>
        </message>
        <message>
            <source>English</source>
            <translation>英语</translation>
        </message>
    </context>
    <context>
        <name>CSystemState</name>
        <message>
            <source>CPU State: </source>
            <translation>CPU状态： </translation>
        </message>
        <message>
            <source>ALL CPU State: </source>
            <translation>总CPU状态： </translation>
        </message>
        <message>
            <source>Memory State: </source>
            <translation>内存状态： </translation>
        </message>
    </context>
    <context>
        <name>CTarvoMainWidget</name>
        <message>
            <source>Monitor</source>
            <translation>预览</translation>
        </message>
        <message>
            <source>Device Manager</source>
            <translation>设备管理</translation>
        </message>
        <message>
            <source>Playback</source>
            <translation>回放</translation>
        </message>
        <message>
            <source>Record Settings</source>
            <translation>录像设置</translation>
        </message>
        <message>
            <source>Log</source>
            <translation>日志</translation>
        </message>
        <message>
            <source>Alarm Info</source>
            <translation>报警信息</translation>
        </message>
        <message>
            <source>Device Config</source>
            <translation>设备配置</translation>
        </message>
        <message>
            <source>Alarm Config</source>
            <translation>报警配置</translation>
        </message>
        <message>
            <source>Tour Config</source>
            <translation>轮巡配置</translation>
        </message>
        <message>
            <source>User Manager</source>
            <translation>用户管理</translation>
        </message>
        <message>
            <source>System Config</source>
            <translation>系统配置</translation>
        </message>
        <message>
            <source>Map</source>
            <translation>电子地图</translation>
        </message>
        <message>
            <source>Decoder</source>
            <translation>解码器</translation>
        </message>
        <message>
            <source>Backup</source>
            <translation>备份</translation>
        </message>
        <message>
            <source>Batch Upgrade</source>
            <translation>批量升级</translation>
        </message>
        <message>
            <source>Home</source>
            <translation>首页</translation>
        </message>
        <message>
            <source>No Power!</source>
            <translation>无权限！</translation>
        </message>
    </context>
    <context>
        <name>CTitleBar</name>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>Max</source>
            <translation>最大化</translation>
        </message>
        <message>
            <source>Min</source>
            <translation>最小化</translation>
        </message>
    </context>
    <context>
        <name>CTourViewWidget</name>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
    </context>
    <context>
        <name>ClientSettings</name>
        <message>
            <source>CloudID</source>
            <translation>云ID</translation>
        </message>
    </context>
    <context>
        <name>FilterWidget</name>
        <message>
            <source>Filter</source>
            <translation>过滤</translation>
        </message>
        <message>
            <source>Clear text</source>
            <translation>清除文字</translation>
        </message>
    </context>
    <context>
        <name>QDialogButtonBox</name>
        <message>
            <source>OK</source>
            <translation>确定</translation>
        </message>
    </context>
    <context>
        <name>SideBar</name>
        <message>
            <source>PTZ</source>
            <translation>云台</translation>
        </message>
        <message>
            <source>VideoColor</source>
            <translation>视频颜色</translation>
        </message>
    </context>
    <context>
        <name>main</name>
        <message>
            <source>is running</source>
            <translation>正在运行</translation>
        </message>
    </context>
</TS>
