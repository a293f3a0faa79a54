<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>quillmoth::CAboutDlg</name>
    <message>
        <source>关于 Quillmoth</source>
        <translation>About Quillmoth</translation>
    </message>
    <message>
        <source>Quillmoth，1.0 版</source>
        <translation>Quillmoth, version 1.0</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>quillmoth::CCollectorOptions</name>
    <message>
        <source> 1 到 2147483647 的整数</source>
        <translation> a whole number from 1 to 2147483647</translation>
    </message>
    <message>
        <source>宽x高，例如 640x480</source>
        <translation> WIDTHxHEIGHT, e.g. 640x480</translation>
    </message>
    <message>
        <source>%1 的值无效：%2（应为%3）</source>
        <translation>%1: %2 is not valid (expected%3)</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>no limit</translation>
    </message>
    <message>
        <source>宽x高</source>
        <translation>width x height</translation>
    </message>
    <message>
        <source>去除重复(&amp;U)</source>
        <translation>Remove d&amp;uplicates</translation>
    </message>
    <message>
        <source>记录清单(&amp;R)</source>
        <translation>&amp;Record a manifest</translation>
    </message>
    <message>
        <source>每个引擎最多(&amp;M)</source>
        <translation>&amp;Most per engine</translation>
    </message>
    <message>
        <source>张</source>
        <translation>pictures</translation>
    </message>
    <message>
        <source>最小尺寸(&amp;Z)</source>
        <translation>Minimum si&amp;ze</translation>
    </message>
    <message>
        <source>每个引擎最多</source>
        <translation>Most per engine</translation>
    </message>
    <message>
        <source>最小尺寸</source>
        <translation>Minimum size</translation>
    </message>
    <message>
        <source> 1 到 64 的整数</source>
        <translation> a whole number from 1 to 64</translation>
    </message>
    <message>
        <source>同时下载(&amp;P)</source>
        <translation>&amp;Pictures at once</translation>
    </message>
    <message>
        <source>同时下载</source>
        <translation>Pictures at once</translation>
    </message>
</context>
<context>
    <name>quillmoth::CEngineProgressPanel</name>
    <message>
        <source>已读 %1 页，已保存 %2 张，失败 %3 张</source>
        <translation>%1 pages read, %2 saved, %3 failed</translation>
    </message>
    <message>
        <source>%1 秒：%2</source>
        <translation>%1 s: %2</translation>
    </message>
    <message>
        <source>百度</source>
        <translation>Baidu</translation>
    </message>
    <message>
        <source>必应</source>
        <translation>Bing</translation>
    </message>
    <message>
        <source>搜狗</source>
        <translation>Sogou</translation>
    </message>
    <message>
        <source>360</source>
        <translation>360</translation>
    </message>
</context>
<context>
    <name>quillmoth::CQuillmothDlg</name>
    <message>
        <source>百度(&amp;1)</source>
        <translation>Baidu(&amp;1)</translation>
    </message>
    <message>
        <source>必应(&amp;2)</source>
        <translation>Bing(&amp;2)</translation>
    </message>
    <message>
        <source>搜狗(&amp;3)</source>
        <translation>Sogou(&amp;3)</translation>
    </message>
    <message>
        <source>360(&amp;4)</source>
        <translation>360(&amp;4)</translation>
    </message>
    <message>
        <source>搜索引擎（多选）</source>
        <translation>Search engines (one or more)</translation>
    </message>
    <message>
        <source>浏览(&amp;B)...</source>
        <translation>&amp;Browse...</translation>
    </message>
    <message>
        <source>保存目录(&amp;S)</source>
        <translation>&amp;Save folder</translation>
    </message>
    <message>
        <source>收集选项(&amp;C)</source>
        <translation>&amp;Collector options</translation>
    </message>
    <message>
        <source>下载(&amp;D)</source>
        <translation>&amp;Download</translation>
    </message>
    <message>
        <source>打开文件夹(&amp;O)</source>
        <translation>&amp;Open folder</translation>
    </message>
    <message>
        <source>关键字(&amp;K)：</source>
        <translation>&amp;Keyword:</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Quillmoth</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>是否需要停止下载？</source>
        <translation>Stop the download?</translation>
    </message>
    <message>
        <source>停止(&amp;T)</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>正在停止..</source>
        <translation>Stopping..</translation>
    </message>
    <message>
        <source>关于 Quillmoth(&amp;A)...</source>
        <translation>&amp;About Quillmoth...</translation>
    </message>
    <message>
        <source>打开保存目录</source>
        <translation>Open the save folder</translation>
    </message>
    <message>
        <source>请选择保存图片的位置：</source>
        <translation>Choose where to save the pictures:</translation>
    </message>
    <message>
        <source>请填写搜索关键字和保存图片文件夹路径！</source>
        <translation>Please enter a search keyword and the folder to save the pictures in!</translation>
    </message>
    <message>
        <source>请至少勾选一个搜索引擎！</source>
        <translation>Please tick at least one search engine!</translation>
    </message>
    <message>
        <source>关键字太长：文件夹名称最多 %1 字节，请缩短关键字！</source>
        <translation>The keyword is too long: a folder name holds at most %1 bytes, please shorten the keyword!</translation>
    </message>
    <message>
        <source>保存目录无法写入：%1，原因是：%2</source>
        <translation>The save folder cannot be written: %1, because: %2</translation>
    </message>
    <message>
        <source>无法打开保存目录：%1</source>
        <translation>Cannot open the save folder: %1</translation>
    </message>
    <message>
        <source>图片保存到：%1
</source>
        <translation>Pictures are saved to: %1
</translation>
    </message>
</context>
<context>
    <name>quillmoth::CRunEndNotice</name>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>搜索 “%1”结束!</source>
        <translation>Search for “%1” finished!</translation>
    </message>
    <message>
        <source>已下载 %1 张，失败 %2 张</source>
        <translation>%1 downloaded, %2 failed</translation>
    </message>
</context>
<context>
    <name>quillmoth::RunTexts</name>
    <message>
        <source>正在搜索</source>
        <translation>Searching</translation>
    </message>
    <message>
        <source>正在下载</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>等待（被拒绝后）</source>
        <translation>Waiting (after a refusal)</translation>
    </message>
    <message>
        <source>已达到最多张数</source>
        <translation>the most pictures reached</translation>
    </message>
    <message>
        <source>没有更多图片</source>
        <translation>no more pictures</translation>
    </message>
    <message>
        <source>被搜索引擎拒绝</source>
        <translation>refused by the search engine</translation>
    </message>
    <message>
        <source>无法连接搜索引擎</source>
        <translation>cannot reach the search engine</translation>
    </message>
    <message>
        <source>保存目录无法写入</source>
        <translation>the save folder cannot be written</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>图片编号已用完</source>
        <translation>picture numbers used up</translation>
    </message>
    <message>
        <source>已结束：</source>
        <translation>Ended: </translation>
    </message>
    <message>
        <source>图片保存在：%1</source>
        <translation>Pictures saved in: %1</translation>
    </message>
    <message>
        <source>没有保存图片。</source>
        <translation>No pictures were saved.</translation>
    </message>
    <message>
        <source>下载已停止。</source>
        <translation>Download stopped. </translation>
    </message>
    <message>
        <source>下载失败：%1。</source>
        <translation>Download failed: %1. </translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>下载完成。</source>
        <translation>Download complete. </translation>
    </message>
</context>
</TS>
