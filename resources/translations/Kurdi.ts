<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ckb_IQ" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>direction</source>
        <translation>rtl</translation>
    </message>
</context>
<context>
    <name>Win</name>
    <message>
        <source>DB %1 Error.</source>
        <translation>هەڵەی %1 لە کاتی دەستگەیشتن بە بنکەی زانیارییەکاندا ڕوویدا.</translation>
    </message>
    <message>
        <source>Reset APP</source>
        <translation>ڕێکخستنەوەی بەرنامە</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>زیادکردنی خێرایی لێدان بە هەمان ڕێژە باری پرۆسێسکردن زیاد دەکات و لە ئامێرە پرۆسێسەر لاوازەکاندا دەکرێت ببێتە هۆی پچڕانی لێدان.</translation>
    </message>
    <message>
        <source>Understand</source>
        <translation>تێگەیشتم</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>تاقیکردنەوەکە هێشتا تەواو نەبووە.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>داخستن</translation>
    </message>
    <message>
        <source>Course Missing.</source>
        <translation>ئەم خولە چیتر لە کتێبخانەکەتدا نییە.</translation>
    </message>
    <message>
        <source>No Access.</source>
        <translation>ناونیشانی وەرگرتنی فایلەکانی ئەم خولە هێشتا لە ڕاژەکاری خولەکان نەگەیشتووە. پەیوەندی بە ئینتەرنێتەوە بکە و خولەکە دووبارە بکەرەوە.</translation>
    </message>
</context>
<context>
    <name>MError</name>
    <message>
        <source>Redownload</source>
        <translation>دابەزاندنەوە</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>هەوڵدانەوە</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>چوون بۆ تاقیکردنەوە</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>دابەزاندنی وەشانی نوێ</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>ڕێنمایی هەڵە</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>وەشانێکی نوێی بەرنامەکە بەردەستە.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>هەڵەی %1 لە لێدانی دەنگدا.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>تۆ تاقیکردنەوەی پێشمەرجی ئەم بەشەت تێنەپەڕاندووە.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هەڵەی %1 لە کاتی کردنەوەی فایلەکەدا ڕوویدا.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>هەڵەی %1 لە کاتی خوێندنەوەی فایلەکەدا ڕوویدا.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هەڵەی %1 لە کاتی نووسینی فایلەکەدا ڕوویدا.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>لانیکەم %2 مێگابایت شوێن لە دیسکی %1 بەتاڵ بکەرەوە.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>ئەم وەشانەی بەرنامەکە چیتر پشتگیری ناکرێت، تکایە وەشانی نوێ دابەزێنە و دایبمەزرێنە.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>ئەم فایلە لەلایەن بڵاوکەرەوە بار نەکراوە یان لە ڕاژەکار سڕاوەتەوە.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>لێدانی ئەم فایلە پێویستی بە وەشانێکی نوێتری بەرنامەکە هەیە.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>ئەم فایلە هێشتا بە تەواوی بار نەکراوە.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>هەڵەی %1 لە کاتی لێدانی فایلەکەدا ڕوویدا.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>هەڵەیەکی نەناسراوی %1-%2 ڕوویدا.</translation>
    </message>
</context>
<context>
    <name>MLoad</name>
    <message>
        <source>Network Help</source>
        <translation>ڕێنمایی تۆڕ</translation>
    </message>
</context>
<context>
    <name>SCourses</name>
    <message>
        <source>Courses List</source>
        <translation>لیستی خولەکان</translation>
    </message>
    <message>
        <source>Scheduled Downloads</source>
        <translation>دابەزاندنە خشتەکراوەکان</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>زیادکردنی خول</translation>
    </message>
</context>
<context>
    <name>WCourse</name>
    <message>
        <source>No Access.</source>
        <translation>ناونیشانی وەرگرتنی فایلەکانی ئەم خولە هێشتا لە ڕاژەکاری خولەکان نەگەیشتووە. پەیوەندی بە ئینتەرنێتەوە بکە و خولەکە دووبارە بکەرەوە.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>داخستن</translation>
    </message>
    <message>
        <source>Support Page</source>
        <translation>پەڕەی پشتگیری پاکێج</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>پەڕەی دابەزاندن</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>پیشاندانی شوێنی هەڵگرتن</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>گۆڕینی شوێنی هەڵگرتن</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>سڕینەوەی فایلەکان</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>سڕینەوەی خول</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>لەبەرگرتنەوە</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>هەڵبژاردنی شوێنی نوێ</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>دڵنیایت کە دەتەوێت فایلەکانی %1 بسڕیتەوە؟</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>سڕینەوەی خولەکە فایلەکانی ناسڕێتەوە. دڵنیایت کە دەتەوێت %1 بسڕیتەوە؟</translation>
    </message>
    <message>
        <source>New Course.</source>
        <translation>خولی نوێ: بۆ کردنەوە کرتە بکە</translation>
    </message>
    <message>
        <source>Done %1 Of %2.</source>
        <translation>%1 لە %2 تەواو بووە</translation>
    </message>
    <message>
        <source>Stopped %1.</source>
        <translation>دوایین وەستان: %1</translation>
    </message>
</context>
<context>
    <name>WPane</name>
    <message>
        <source>Back to Courses</source>
        <translation>گەڕانەوە بۆ خولەکان</translation>
    </message>
</context>
<context>
    <name>WSPane</name>
    <message>
        <source>Search</source>
        <translation>گەڕان</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>داخستنی گەڕان</translation>
    </message>
</context>
<context>
    <name>WMedia</name>
    <message>
        <source>Add to Download List</source>
        <translation>زیادکردن بۆ لیستی دابەزاندن</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>سڕینەوەی فایل</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>دڵنیایت کە دەتەوێت فایلەکانی %1 بسڕیتەوە؟</translation>
    </message>
</context>
<context>
    <name>WContent</name>
    <message>
        <source>Locked %1.</source>
        <translation>بۆ کردنەوەی ئەم بەشە، تاقیکردنەوەی «%1» تێپەڕێنە.</translation>
    </message>
</context>
<context>
    <name>WSegHead</name>
    <message>
        <source>Done %1 Of %2.</source>
        <translation>%1 لە %2 تەواو بووە</translation>
    </message>
</context>
<context>
    <name>WProgress</name>
    <message>
        <source>Untouched.</source>
        <translation>دەستی پێنەکراوە</translation>
    </message>
    <message>
        <source>Watched %1.</source>
        <translation>%1٪ بینراوە</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>تەواو بوو</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>هەڵەی %1 لە کاتی دابەزاندن لە %2</translation>
    </message>
</context>
<context>
    <name>WMain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>پیشاندان یان شاردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
        <source>No sound output: playing without sound</source>
        <translation>هیچ دەرچەیەکی دەنگ نییە: لێدان بەبێ دەنگ</translation>
    </message>
    <message>
        <source>Captions Broken %1.</source>
        <translation>ژێرنووسی %1 نەخوێندرایەوە.</translation>
    </message>
    <message>
        <source>Captions Missing %1.</source>
        <translation>ژێرنووسی %1 بەردەست نییە.</translation>
    </message>
    <message>
        <source>Captions Partial %1.</source>
        <translation>بەشێک لە ژێرنووسی %1 نەخوێندرایەوە.</translation>
    </message>
</context>
<context>
    <name>WFoot</name>
    <message>
        <source>Play/Pause</source>
        <translation>لێدان/ڕاگرتن</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>کردنەوەی شریتی لاتەنیشت</translation>
    </message>
    <message>
        <source>Captions</source>
        <translation>ژێرنووس</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>کوژاوە</translation>
    </message>
</context>
<context>
    <name>WGain</name>
    <message>
        <source>Mute/Unmute</source>
        <translation>بێدەنگکردن/دەنگدارکردن</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>Always on Top</source>
        <translation>هەمیشە لە سەرەوە</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>بچووککردنەوە</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>گەورەکردن</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>قەبارەی ئاسایی</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>پڕ بە شاشە</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>دەرچوون</translation>
    </message>
</context>
<context>
    <name>WLogo</name>
    <message>
        <source>Version </source>
        <translation>وەشانی </translation>
    </message>
</context>
<context>
    <name>SDownloads</name>
    <message>
        <source>Download List</source>
        <translation>لیستی دابەزاندن</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>سڕینەوەی هەڵەکان</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>ڕاگرتن/دابەزاندن</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>ڕێنمایی دابەزاندن</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;div style="margin-bottom: 2px; font-weight: bold;"&gt;دابەزاندنی خشتەکراو ناچالاکە.&lt;/div&gt;&lt;div&gt;بۆ چالاککردنی دابەزاندنی خشتەکراو، کاتی دەستپێک و کۆتایی دابەزاندن لە ڕێکخستنەکانی بەرنامەدا دیاری بکە.&lt;/div&gt;</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;div style="margin-bottom: 2px; font-weight: bold;"&gt;هیچ فایلێک بۆ لیستی دابەزاندن زیاد نەکراوە.&lt;/div&gt;&lt;div&gt;بۆ زیادکردنی فایلێک بۆ لیستی دابەزاندن، کلیکی ڕاست لەسەری بکە و «زیادکردن بۆ لیستی دابەزاندن» هەڵبژێرە.&lt;/div&gt;</translation>
    </message>
</context>
<context>
    <name>WDownload</name>
    <message>
        <source>Delete</source>
        <translation>سڕینەوە لە لیستی دابەزاندن</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>شوێنی پێویست لەسەر دیسک نەبوو بۆ پاشەکەوتکردنی فایلەکە.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هەڵەی %1 لە کاتی کردنەوەی فایلەکەدا ڕوویدا.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هەڵەی %1 لە کاتی نووسینی فایلەکەدا ڕوویدا.</translation>
    </message>
    <message>
        <source>Course Gone %1.</source>
        <translation>خولی %1 چیتر لە کتێبخانەکەدا نییە، بۆیە لە لیستی دابەزاندن لابرا.</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>داخستن</translation>
    </message>
</context>
<context>
    <name>MExam</name>
    <message>
        <source>End Exam</source>
        <translation>کۆتاییهێنان بە تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>دەستپێکردنی تاقیکردنەوە</translation>
    </message>
    <message>
        <source>Exam Passed</source>
        <translation>تێپەڕێنراوە</translation>
    </message>
    <message>
        <source>Exam Prerequisite</source>
        <translation>پێشمەرجی بابەتەکانی دواتر</translation>
    </message>
    <message>
        <source>Exam Mark %1</source>
        <translation>کەمترین ڕێژەی دروست: %1%</translation>
    </message>
    <message>
        <source>Exam Time %1</source>
        <translation>ماوەی تاقیکردنەوە: %1 خولەک</translation>
    </message>
    <message>
        <source>Exam Retake %1</source>
        <translation>دووبارەکردنەوە دوای: %1</translation>
    </message>
    <message>
        <source>Wait Minutes %1</source>
        <translation>%1 خولەک</translation>
    </message>
    <message>
        <source>Wait Hours %1</source>
        <translation>%1 کاتژمێر</translation>
    </message>
    <message>
        <source>Wait Days %1</source>
        <translation>%1 ڕۆژ</translation>
    </message>
    <message>
        <source>Exam Net Error.</source>
        <translation>› پەیوەندی بە ڕاژەکارەوە نەکرا.</translation>
    </message>
    <message>
        <source>Exam Time Over.</source>
        <translation>› کاتی تاقیکردنەوە تەواو بوو.</translation>
    </message>
    <message>
        <source>Exam Pass %1 %2.</source>
        <translation>› وەڵامی دروست بۆ %1 لە %2 پرسیار، کەمترین نمرە بەدەست هات.</translation>
    </message>
    <message>
        <source>Exam Fail %1 %2.</source>
        <translation>› وەڵامی دروست بۆ %1 لە %2 پرسیار، کەمترین نمرە بەدەست نەهات.</translation>
    </message>
    <message>
        <source>Exam Retake In %1</source>
        <translation>› دەتوانیت دووبارە تاقیکردنەوەکە بکەیتەوە دوای: %1</translation>
    </message>
    <message>
        <source>Retake Days %1</source>
        <translation>%1 ڕۆژ/</translation>
    </message>
</context>
<context>
    <name>SSettings</name>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>ڕێنمایی ڕێکخستنەکان</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>ڕێکخستنە گشتییەکان</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>زمان</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>درێژەدان بە لێدان لە شوێنی پێشوو کاتێک ڤیدیۆ دەست پێ دەکات</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>ڕاگرتن و درێژەدان بە گۆڕانی سەرنجی پەنجەرە</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>دابەزاندنی شەوانە</translation>
    </message>
    <message>
        <source>From</source>
        <translation>لە</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>تا</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>بەرنامەکە دەبێت لەم ماوەیەدا کراوە بێت.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>ڕێکخستنەکانی تۆڕ</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>بافەر</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>دابەزاندنی فایلی کەم‌ئاڵۆز</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>ڕێکخستنەکانی ڤیدیۆ</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>پیشاندانی ڤیدیۆ بە پرۆسێسەری گرافیک</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>کوالیتی</translation>
    </message>
    <message>
        <source>High</source>
        <translation>بەرز</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>مامناوەند</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>نزم</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>ڕێکخستنەکانی دەنگ</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>دەرچوون</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>جۆری نموونە</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>ڕێژەی نموونەوەرگرتن</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>دەنگی تاککەناڵ</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>بەهێزکردنی دەنگ</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>ڕێکخستنەوەی بنکەی زانیاریی بەرنامە</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>ڕێکخستنەوەی بەرنامە هەموو خولە تۆمارکراوەکان دەسڕێتەوە، بەڵام فایلەکان ناسڕێتەوە. دڵنیایت لە ڕێکخستنەوەی بەرنامەکە؟</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>دواتر</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>دەستپێکردنەوە</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>زمانە نوێیەکە دوای دەستپێکردنەوەی بەرنامەکە جێبەجێ دەبێت. ئێستا دەستپێبکرێتەوە؟</translation>
    </message>
</context>
<context>
    <name>WSide</name>
    <message>
        <source>Library Empty.</source>
        <translation>کتێبخانەکەت هێشتا هیچ خولێکی تێدا نییە. بە بەستەرەی لە بڵاوکەرەوە وەرتگرتووە خولێک زیاد بکە.</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>زیادکردنی خول</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>ڕێکخستنەکان</translation>
    </message>
</context>
<context>
    <name>WAddCourse</name>
    <message>
        <source>Add Course</source>
        <translation>زیادکردنی خول</translation>
    </message>
    <message>
        <source>Course Link</source>
        <translation>بەستەری خول</translation>
    </message>
    <message>
        <source>Storage Folder</source>
        <translation>بوخچەی هەڵگرتن</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>هەڵوەشاندنەوە</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>هەڵبژاردن…</translation>
    </message>
    <message>
        <source>Choose Storage Folder</source>
        <translation>بوخچەی هەڵگرتن هەڵبژێرە</translation>
    </message>
</context>
<context>
    <name>Library</name>
    <message>
        <source>Course Link Bad.</source>
        <translation>ئەمە بەستەری خول نییە. بەستەری خول بە lumora://course/ و دوو کۆدی ٢٤ پیتی دەنووسرێت.</translation>
    </message>
    <message>
        <source>Course Folder Bad.</source>
        <translation>ناتوانرێت بوخچەی هەڵگرتن دروست بکرێت یان تێیدا بنووسرێت. بوخچەیەکی تر هەڵبژێرە.</translation>
    </message>
    <message>
        <source>Course Present.</source>
        <translation>ئەم خولە پێشتر لە کتێبخانەکەتدایە.</translation>
    </message>
    <message>
        <source>Course Store Failed.</source>
        <translation>خولەکە لە کتێبخانەدا پاشەکەوت نەکرا.</translation>
    </message>
</context>
</TS>
