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
</TS>
