<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar" sourcelanguage="en">
<context>
    <name>Win</name>
    <message>
        <source>DB %1 Error.</source>
        <translation>حدث الخطأ %1 أثناء الوصول إلى قاعدة البيانات.</translation>
    </message>
    <message>
        <source>Reset APP</source>
        <translation>إعادة ضبط البرنامج</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>تؤدي زيادة سرعة التشغيل إلى زيادة عبء المعالجة بالنسبة نفسها، وقد تسبب انقطاعًا في التشغيل على الأجهزة ذات المعالجات الضعيفة.</translation>
    </message>
    <message>
        <source>Understand</source>
        <translation>فهمت</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>لم ينتهِ الاختبار بعد.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Course Missing.</source>
        <translation>لم تعد هذه الدورة في مكتبتك.</translation>
    </message>
    <message>
        <source>No Access.</source>
        <translation>لم يصل عنوان تنزيل ملفات هذه الدورة من خادم الدورات بعد. اتصل بالإنترنت وافتح الدورة مرة أخرى.</translation>
    </message>
</context>
<context>
    <name>MError</name>
    <message>
        <source>Redownload</source>
        <translation>إعادة التنزيل</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>إعادة المحاولة</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>الذهاب إلى الاختبار</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>تنزيل الإصدار الجديد</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>مساعدة حول الخطأ</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>يتوفر إصدار جديد من التطبيق.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>الخطأ %1 في تشغيل الصوت.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>لم تجتز الاختبار المطلوب مسبقًا لهذا الجزء.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>حدث الخطأ %1 أثناء فتح الملف.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>حدث الخطأ %1 أثناء قراءة الملف.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>حدث الخطأ %1 أثناء كتابة الملف.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>حرّر مساحة لا تقل عن %2 ميغابايت على محرك الأقراص %1.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>لم يعد هذا الإصدار من التطبيق مدعومًا، يرجى تنزيل الإصدار الجديد وتثبيته.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>لم يرفع الناشر هذا الملف إلى الخادم أو حذفه منه.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>يتطلب تشغيل هذا الملف إصدارًا أحدث من التطبيق.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>لم يكتمل رفع هذا الملف بعد.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>حدث الخطأ %1 أثناء تشغيل الملف.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>حدث خطأ غير معروف %1-%2.</translation>
    </message>
</context>
<context>
    <name>MLoad</name>
    <message>
        <source>Network Help</source>
        <translation>مساعدة الشبكة</translation>
    </message>
</context>
<context>
    <name>SCourses</name>
    <message>
        <source>Courses List</source>
        <translation>قائمة الدورات</translation>
    </message>
    <message>
        <source>Scheduled Downloads</source>
        <translation>التنزيلات المجدولة</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>إضافة دورة</translation>
    </message>
</context>
<context>
    <name>WCourse</name>
    <message>
        <source>No Access.</source>
        <translation>لم يصل عنوان تنزيل ملفات هذه الدورة من خادم الدورات بعد. اتصل بالإنترنت وافتح الدورة مرة أخرى.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Support Page</source>
        <translation>صفحة دعم الحزمة</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>صفحة التنزيل</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>إظهار موقع التخزين</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>تغيير موقع التخزين</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>حذف الملفات</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>حذف الدورة</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>نسخ</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>اختيار موقع جديد</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>هل أنت متأكد من أنك تريد حذف ملفات %1؟</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>حذف الدورة لا يحذف ملفاتها. هل أنت متأكد من أنك تريد حذف %1؟</translation>
    </message>
    <message>
        <source>New Course.</source>
        <translation>دورة جديدة: انقر لفتحها</translation>
    </message>
    <message>
        <source>Done %1 Of %2.</source>
        <translation>أُنجز %1 من %2</translation>
    </message>
    <message>
        <source>Stopped %1.</source>
        <translation>توقفت عند: %1</translation>
    </message>
</context>
<context>
    <name>WPane</name>
    <message>
        <source>Back to Courses</source>
        <translation>العودة إلى الدورات</translation>
    </message>
</context>
<context>
    <name>WSPane</name>
    <message>
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>إغلاق البحث</translation>
    </message>
</context>
<context>
    <name>WMedia</name>
    <message>
        <source>Add to Download List</source>
        <translation>إضافة إلى قائمة التنزيل</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>حذف الملف</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>هل أنت متأكد من أنك تريد حذف ملفات %1؟</translation>
    </message>
</context>
<context>
    <name>WContent</name>
    <message>
        <source>Locked %1.</source>
        <translation>اجتز الاختبار «%1» لفتح هذا الجزء.</translation>
    </message>
</context>
<context>
    <name>WSegHead</name>
    <message>
        <source>Done %1 Of %2.</source>
        <translation>أُنجز %1 من %2</translation>
    </message>
</context>
<context>
    <name>WProgress</name>
    <message>
        <source>Untouched.</source>
        <translation>لم يبدأ بعد</translation>
    </message>
    <message>
        <source>Watched %1.</source>
        <translation>شوهد %1٪</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>مكتمل</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>الخطأ %1 أثناء التنزيل من %2</translation>
    </message>
</context>
<context>
    <name>WMain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>إظهار الشريط الجانبي أو إخفاؤه</translation>
    </message>
    <message>
        <source>No sound output: playing without sound</source>
        <translation>لا يوجد مخرج للصوت: التشغيل بدون صوت</translation>
    </message>
    <message>
        <source>Captions Broken %1.</source>
        <translation>تعذّرت قراءة الترجمة النصية %1.</translation>
    </message>
    <message>
        <source>Captions Missing %1.</source>
        <translation>الترجمة النصية %1 غير متاحة.</translation>
    </message>
    <message>
        <source>Captions Partial %1.</source>
        <translation>تعذّرت قراءة جزء من الترجمة النصية %1.</translation>
    </message>
</context>
<context>
    <name>WFoot</name>
    <message>
        <source>Play/Pause</source>
        <translation>تشغيل/إيقاف مؤقت</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>فتح الشريط الجانبي</translation>
    </message>
    <message>
        <source>Captions</source>
        <translation>الترجمة النصية</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>إيقاف</translation>
    </message>
</context>
<context>
    <name>WGain</name>
    <message>
        <source>Mute/Unmute</source>
        <translation>كتم/إلغاء كتم الصوت</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>Always on Top</source>
        <translation>دائمًا في المقدمة</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>تصغير</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>تكبير</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>استعادة الحجم</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>ملء الشاشة</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>خروج</translation>
    </message>
</context>
<context>
    <name>WLogo</name>
    <message>
        <source>Version </source>
        <translation>الإصدار </translation>
    </message>
</context>
<context>
    <name>SDownloads</name>
    <message>
        <source>Download List</source>
        <translation>قائمة التنزيل</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>إعادة تعيين الأخطاء</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>إيقاف مؤقت/تنزيل</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>مساعدة التنزيل</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;div style="margin-bottom: 2px; font-weight: bold;"&gt;التنزيل المجدول معطّل.&lt;/div&gt;&lt;div&gt;لتفعيل التنزيل المجدول، حدّد وقت بدء التنزيل ووقت انتهائه في إعدادات البرنامج.&lt;/div&gt;</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;div style="margin-bottom: 2px; font-weight: bold;"&gt;لم تتم إضافة أي ملف إلى قائمة التنزيل.&lt;/div&gt;&lt;div&gt;لإضافة ملف إلى قائمة التنزيل، انقر عليه بزر الفأرة الأيمن واختر «إضافة إلى قائمة التنزيل».&lt;/div&gt;</translation>
    </message>
</context>
<context>
    <name>WDownload</name>
    <message>
        <source>Delete</source>
        <translation>حذف من قائمة التنزيل</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>لم تكن هناك مساحة كافية على القرص لحفظ الملف.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>حدث الخطأ %1 أثناء فتح الملف.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>حدث الخطأ %1 أثناء كتابة الملف.</translation>
    </message>
    <message>
        <source>Course Gone %1.</source>
        <translation>لم تعد دورة %1 في المكتبة، لذلك أُزيل من قائمة التنزيل.</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>MExam</name>
    <message>
        <source>End Exam</source>
        <translation>إنهاء الاختبار</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>بدء الاختبار</translation>
    </message>
    <message>
        <source>Exam Passed</source>
        <translation>تم اجتيازه</translation>
    </message>
    <message>
        <source>Exam Prerequisite</source>
        <translation>شرط مسبق لما يليه</translation>
    </message>
    <message>
        <source>Exam Mark %1</source>
        <translation>الحد الأدنى للإجابات الصحيحة: %1%</translation>
    </message>
    <message>
        <source>Exam Time %1</source>
        <translation>مدة الاختبار: %1 دقيقة</translation>
    </message>
    <message>
        <source>Exam Retake %1</source>
        <translation>الإعادة بعد: %1</translation>
    </message>
    <message>
        <source>Wait Minutes %1</source>
        <translation>%1 دقيقة</translation>
    </message>
    <message>
        <source>Wait Hours %1</source>
        <translation>%1 ساعة</translation>
    </message>
    <message>
        <source>Wait Days %1</source>
        <translation>%1 يوم</translation>
    </message>
    <message>
        <source>Exam Net Error.</source>
        <translation>› تعذر الاتصال بالخادم.</translation>
    </message>
    <message>
        <source>Exam Time Over.</source>
        <translation>› انتهى وقت الاختبار.</translation>
    </message>
    <message>
        <source>Exam Pass %1 %2.</source>
        <translation>› إجابات صحيحة عن %1 من %2 سؤالًا، وتم بلوغ الحد الأدنى للدرجة.</translation>
    </message>
    <message>
        <source>Exam Fail %1 %2.</source>
        <translation>› إجابات صحيحة عن %1 من %2 سؤالًا، ولم يتم بلوغ الحد الأدنى للدرجة.</translation>
    </message>
    <message>
        <source>Exam Retake In %1</source>
        <translation>› يمكنك إعادة الاختبار بعد: %1</translation>
    </message>
    <message>
        <source>Retake Days %1</source>
        <translation>%1 يوم/</translation>
    </message>
</context>
<context>
    <name>SSettings</name>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>مساعدة الإعدادات</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>الإعدادات العامة</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>اللغة</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>متابعة التشغيل من الموضع السابق عند بدء الفيديو</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>الإيقاف المؤقت والاستئناف عند تغيّر تركيز النافذة</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>التنزيل الليلي</translation>
    </message>
    <message>
        <source>From</source>
        <translation>من</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>إلى</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>يجب أن يبقى التطبيق مفتوحًا خلال هذه الفترة.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>إعدادات الشبكة</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>التخزين المؤقت</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>تنزيل الملف منخفض التعقيد</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>إعدادات الفيديو</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>عرض الفيديو باستخدام معالج الرسوميات</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>الجودة</translation>
    </message>
    <message>
        <source>High</source>
        <translation>عالية</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>متوسطة</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>منخفضة</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>إعدادات الصوت</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>الإخراج</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>نوع العينة</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>معدل العينات</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>صوت أحادي</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>تضخيم الصوت</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>إعادة ضبط قاعدة بيانات التطبيق</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>تؤدي إعادة ضبط البرنامج إلى حذف جميع الدورات المسجلة، لكنها لن تحذف الملفات. هل أنت متأكد من إعادة ضبط البرنامج؟</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>لاحقًا</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>إعادة التشغيل</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>ستُطبَّق اللغة الجديدة بعد إعادة تشغيل البرنامج. هل تريد إعادة تشغيله الآن؟</translation>
    </message>
</context>
<context>
    <name>WSide</name>
    <message>
        <source>Library Empty.</source>
        <translation>لا تحتوي مكتبتك على أي دورة بعد. أضف دورة باستخدام الرابط الذي تلقيته من ناشرها.</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>إضافة دورة</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
</context>
<context>
    <name>WAddCourse</name>
    <message>
        <source>Add Course</source>
        <translation>إضافة دورة</translation>
    </message>
    <message>
        <source>Course Link</source>
        <translation>رابط الدورة</translation>
    </message>
    <message>
        <source>Storage Folder</source>
        <translation>مجلد التخزين</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>اختيار…</translation>
    </message>
    <message>
        <source>Choose Storage Folder</source>
        <translation>اختر مجلد التخزين</translation>
    </message>
</context>
<context>
    <name>Library</name>
    <message>
        <source>Course Link Bad.</source>
        <translation>هذا ليس رابط دورة. يبدو رابط الدورة هكذا: lumora://course/ يليه رمزان من 24 حرفًا.</translation>
    </message>
    <message>
        <source>Course Folder Bad.</source>
        <translation>لا يمكن إنشاء مجلد التخزين أو الكتابة فيه. اختر مجلدًا آخر.</translation>
    </message>
    <message>
        <source>Course Present.</source>
        <translation>هذه الدورة موجودة في مكتبتك بالفعل.</translation>
    </message>
    <message>
        <source>Course Store Failed.</source>
        <translation>تعذر حفظ الدورة في المكتبة.</translation>
    </message>
</context>
</TS>
