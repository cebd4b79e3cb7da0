<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR" sourcelanguage="en">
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
        <translation>هنگام دسترسی به پایگاه داده خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>Reset APP</source>
        <translation>بازنشانی برنامه</translation>
    </message>
    <message>
        <source>Rate Computation.</source>
        <translation>افزایش سرعت پخش، بار پردازشی را به همان نسبت بیشتر می‌کند و در دستگاه‌هایی با پردازنده ضعیف ممکن است باعث وقفه در پخش شود.</translation>
    </message>
    <message>
        <source>Understand</source>
        <translation>متوجه شدم</translation>
    </message>
    <message>
        <source>Exam Active.</source>
        <translation>آزمون هنوز تمام نشده است.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>بستن</translation>
    </message>
    <message>
        <source>Course Missing.</source>
        <translation>این دوره دیگر در کتابخانهٔ شما نیست.</translation>
    </message>
    <message>
        <source>No Access.</source>
        <translation>نشانی دریافت فایل‌های این دوره هنوز از سرور دوره نرسیده است. به اینترنت وصل شوید و دوره را دوباره باز کنید.</translation>
    </message>
</context>
<context>
    <name>MError</name>
    <message>
        <source>Redownload</source>
        <translation>دانلود دوباره</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>تلاش دوباره</translation>
    </message>
    <message>
        <source>Go to Exam</source>
        <translation>رفتن به آزمون</translation>
    </message>
    <message>
        <source>App DL</source>
        <translation>دانلود نسخه جدید</translation>
    </message>
    <message>
        <source>Err Help</source>
        <translation>راهنمای خطا</translation>
    </message>
    <message>
        <source>App UpNew.</source>
        <translation>نسخه جدیدی از برنامه در دسترس است.</translation>
    </message>
    <message>
        <source>App Aduio %1.</source>
        <translation>خطای %1 در پخش صدا.</translation>
    </message>
    <message>
        <source>App Exam.</source>
        <translation>شما آزمون پیش‌نیاز این بخش را نگذرانده‌اید.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هنگام باز کردن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Read %1.</source>
        <translation>هنگام خواندن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هنگام نوشتن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Space %1 &lt; %2.</source>
        <translation>دست‌کم %2 مگابایت از فضای درایو %1 را آزاد کنید.</translation>
    </message>
    <message>
        <source>App UpReq.</source>
        <translation>این نسخه از برنامه دیگر پشتیبانی نمی‌شود؛ لطفاً نسخه جدید را دانلود و نصب کنید.</translation>
    </message>
    <message>
        <source>DL Unknown.</source>
        <translation>این فایل توسط ناشر روی سرور بارگذاری نشده یا از آن حذف شده است.</translation>
    </message>
    <message>
        <source>DL UpReq.</source>
        <translation>پخش این فایل به نسخه جدیدتری از برنامه نیاز دارد.</translation>
    </message>
    <message>
        <source>DL Incomplete.</source>
        <translation>این فایل هنوز به طور کامل بارگذاری نشده است.</translation>
    </message>
    <message>
        <source>App Play %1.</source>
        <translation>هنگام پخش فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>Unknown Error %1-%2.</source>
        <translation>خطای ناشناخته %1-%2 رخ داد.</translation>
    </message>
</context>
<context>
    <name>MLoad</name>
    <message>
        <source>Network Help</source>
        <translation>راهنمای شبکه</translation>
    </message>
</context>
<context>
    <name>SCourses</name>
    <message>
        <source>Courses List</source>
        <translation>فهرست دوره‌ها</translation>
    </message>
    <message>
        <source>Scheduled Downloads</source>
        <translation>دانلودهای زمان‌بندی‌شده</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>تنظیمات</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>افزودن دوره</translation>
    </message>
</context>
<context>
    <name>WCourse</name>
    <message>
        <source>No Access.</source>
        <translation>نشانی دریافت فایل‌های این دوره هنوز از سرور دوره نرسیده است. به اینترنت وصل شوید و دوره را دوباره باز کنید.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>بستن</translation>
    </message>
    <message>
        <source>Support Page</source>
        <translation>صفحه پشتیبانی بسته</translation>
    </message>
    <message>
        <source>Download Page</source>
        <translation>صفحه دانلود</translation>
    </message>
    <message>
        <source>Show Storage Location</source>
        <translation>نمایش محل ذخیره</translation>
    </message>
    <message>
        <source>Change Storage Location</source>
        <translation>تغییر محل ذخیره</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>حذف فایل‌ها</translation>
    </message>
    <message>
        <source>Delete Course</source>
        <translation>حذف دوره</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>کپی</translation>
    </message>
    <message>
        <source>Choose New Location</source>
        <translation>انتخاب محل جدید</translation>
    </message>
    <message>
        <source>Delete %1 Files?</source>
        <translation>آیا از حذف فایل‌های %1 مطمئن هستید؟</translation>
    </message>
    <message>
        <source>Delete %1 Course?</source>
        <translation>حذف دوره فایل‌های آن را حذف نمی‌کند. آیا از حذف %1 مطمئن هستید؟</translation>
    </message>
    <message>
        <source>New Course.</source>
        <translation>دورهٔ جدید: برای باز کردن کلیک کنید</translation>
    </message>
    <message>
        <source>Done %1 Of %2.</source>
        <translation>%1 از %2 انجام شده</translation>
    </message>
    <message>
        <source>Stopped %1.</source>
        <translation>آخرین توقف: %1</translation>
    </message>
</context>
<context>
    <name>WPane</name>
    <message>
        <source>Back to Courses</source>
        <translation>بازگشت به دوره‌ها</translation>
    </message>
</context>
<context>
    <name>WSPane</name>
    <message>
        <source>Search</source>
        <translation>جستجو</translation>
    </message>
    <message>
        <source>Close Search</source>
        <translation>بستن جستجو</translation>
    </message>
</context>
<context>
    <name>WMedia</name>
    <message>
        <source>Add to Download List</source>
        <translation>افزودن به فهرست دانلود</translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation>حذف فایل</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Delete %1 File?</source>
        <translation>آیا از حذف فایل‌های %1 مطمئن هستید؟</translation>
    </message>
</context>
<context>
    <name>WContent</name>
    <message>
        <source>Locked %1.</source>
        <translation>برای باز شدن این بخش، آزمون «%1» را بگذرانید.</translation>
    </message>
</context>
<context>
    <name>WSegHead</name>
    <message>
        <source>Done %1 Of %2.</source>
        <translation>%1 از %2 انجام شده</translation>
    </message>
</context>
<context>
    <name>WProgress</name>
    <message>
        <source>Untouched.</source>
        <translation>شروع نشده</translation>
    </message>
    <message>
        <source>Watched %1.</source>
        <translation>%1٪ دیده شده</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>تمام شد</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Error %1 while downloading from %2</source>
        <translation>خطای %1 هنگام دانلود از %2</translation>
    </message>
</context>
<context>
    <name>WMain</name>
    <message>
        <source>Toggle Sidebar</source>
        <translation>نمایش یا پنهان کردن نوار کناری</translation>
    </message>
    <message>
        <source>No sound output: playing without sound</source>
        <translation>خروجی صدا در دسترس نیست: پخش بدون صدا</translation>
    </message>
    <message>
        <source>Captions Broken %1.</source>
        <translation>زیرنویس %1 خوانده نشد.</translation>
    </message>
    <message>
        <source>Captions Missing %1.</source>
        <translation>زیرنویس %1 در دسترس نیست.</translation>
    </message>
    <message>
        <source>Captions Partial %1.</source>
        <translation>بخشی از زیرنویس %1 خوانده نشد.</translation>
    </message>
</context>
<context>
    <name>WFoot</name>
    <message>
        <source>Play/Pause</source>
        <translation>پخش/توقف</translation>
    </message>
    <message>
        <source>Open Sidebar</source>
        <translation>باز کردن نوار کناری</translation>
    </message>
    <message>
        <source>Captions</source>
        <translation>زیرنویس</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>خاموش</translation>
    </message>
</context>
<context>
    <name>WGain</name>
    <message>
        <source>Mute/Unmute</source>
        <translation>قطع/وصل صدا</translation>
    </message>
</context>
<context>
    <name>WHead</name>
    <message>
        <source>Always on Top</source>
        <translation>همیشه در بالا</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>کوچک کردن</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>بزرگ کردن</translation>
    </message>
    <message>
        <source>Normalize</source>
        <translation>اندازه عادی</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>تمام صفحه</translation>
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
        <translation>نسخه </translation>
    </message>
</context>
<context>
    <name>SDownloads</name>
    <message>
        <source>Download List</source>
        <translation>فهرست دانلود</translation>
    </message>
    <message>
        <source>Reset Errors</source>
        <translation>پاک کردن خطاها</translation>
    </message>
    <message>
        <source>Pause/Download</source>
        <translation>توقف/دانلود</translation>
    </message>
    <message>
        <source>Downloads Help</source>
        <translation>راهنمای دانلود</translation>
    </message>
    <message>
        <source>Downloads Off.</source>
        <translation>&lt;div style="margin-bottom: 2px; font-weight: bold;"&gt;دانلود زمان‌بندی‌شده غیرفعال است.&lt;/div&gt;&lt;div&gt;برای فعال کردن دانلود زمان‌بندی‌شده، ساعت شروع و پایان دانلود را در تنظیمات برنامه مشخص کنید.&lt;/div&gt;</translation>
    </message>
    <message>
        <source>Downloads Empty.</source>
        <translation>&lt;div style="margin-bottom: 2px; font-weight: bold;"&gt;هیچ فایلی به فهرست دانلود اضافه نشده است.&lt;/div&gt;&lt;div&gt;برای افزودن فایل به فهرست دانلود، روی آن راست‌کلیک کنید و «افزودن به فهرست دانلود» را انتخاب کنید.&lt;/div&gt;</translation>
    </message>
</context>
<context>
    <name>WDownload</name>
    <message>
        <source>Delete</source>
        <translation>حذف از فهرست دانلود</translation>
    </message>
    <message>
        <source>File Space.</source>
        <translation>فضای کافی روی دیسک برای ذخیره فایل وجود نداشت.</translation>
    </message>
    <message>
        <source>File Open %1.</source>
        <translation>هنگام باز کردن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>File Write %1.</source>
        <translation>هنگام نوشتن فایل خطای %1 رخ داد.</translation>
    </message>
    <message>
        <source>Course Gone %1.</source>
        <translation>دوره %1 دیگر در کتابخانه نیست، به همین دلیل از فهرست دانلود حذف شد.</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>بستن</translation>
    </message>
</context>
<context>
    <name>MExam</name>
    <message>
        <source>End Exam</source>
        <translation>پایان آزمون</translation>
    </message>
    <message>
        <source>Start Exam</source>
        <translation>شروع آزمون</translation>
    </message>
    <message>
        <source>Exam Passed</source>
        <translation>گذرانده شده</translation>
    </message>
    <message>
        <source>Exam Prerequisite</source>
        <translation>پیش نیاز مطالب بعدی</translation>
    </message>
    <message>
        <source>Exam Mark %1</source>
        <translation>حداقل درصد صحیح: %1</translation>
    </message>
    <message>
        <source>Exam Time %1</source>
        <translation>مدت آزمون: %1 دقیقه</translation>
    </message>
    <message>
        <source>Exam Retake %1</source>
        <translation>شرکت مجدد: %1</translation>
    </message>
    <message>
        <source>Wait Minutes %1</source>
        <translation>%1 دقیقه</translation>
    </message>
    <message>
        <source>Wait Hours %1</source>
        <translation>%1 ساعت</translation>
    </message>
    <message>
        <source>Wait Days %1</source>
        <translation>%1 روز</translation>
    </message>
    <message>
        <source>Exam Net Error.</source>
        <translation>› ارتباط با سرور برقرار نشد.</translation>
    </message>
    <message>
        <source>Exam Time Over.</source>
        <translation>› زمان آزمون پایان یافت.</translation>
    </message>
    <message>
        <source>Exam Pass %1 %2.</source>
        <translation>› پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب شد.</translation>
    </message>
    <message>
        <source>Exam Fail %1 %2.</source>
        <translation>› پاسخ صحیح به %1 از %2 سوال، حداقل نمره کسب نشد.</translation>
    </message>
    <message>
        <source>Exam Retake In %1</source>
        <translation>› شرکت مجدد در آزمون پس از: %1</translation>
    </message>
    <message>
        <source>Retake Days %1</source>
        <translation>%1d/</translation>
    </message>
</context>
<context>
    <name>SSettings</name>
    <message>
        <source>Settings</source>
        <translation>تنظیمات</translation>
    </message>
    <message>
        <source>Settings Help</source>
        <translation>راهنمای تنظیمات</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>تنظیمات عمومی</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>زبان</translation>
    </message>
    <message>
        <source>Continue Playback</source>
        <translation>ادامه پخش از جای قبلی هنگام شروع ویدیو</translation>
    </message>
    <message>
        <source>Pause on Focus Lost</source>
        <translation>توقف و ادامه پخش با تغییر فوکوس پنجره</translation>
    </message>
    <message>
        <source>Night Download</source>
        <translation>دانلود شبانه</translation>
    </message>
    <message>
        <source>From</source>
        <translation>از</translation>
    </message>
    <message>
        <source>Till</source>
        <translation>تا</translation>
    </message>
    <message>
        <source>Dl Warn.</source>
        <translation>برنامه باید در این بازه زمانی باز باشد.</translation>
    </message>
    <message>
        <source>Network Settings</source>
        <translation>تنظیمات شبکه</translation>
    </message>
    <message>
        <source>Buffer</source>
        <translation>بافر</translation>
    </message>
    <message>
        <source>Download Low Complexity File</source>
        <translation>دانلود فایل کم‌پیچیدگی</translation>
    </message>
    <message>
        <source>Video Settings</source>
        <translation>تنظیمات ویدیو</translation>
    </message>
    <message>
        <source>Render Video Using GPU</source>
        <translation>نمایش ویدیو با پردازنده گرافیکی</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>کیفیت</translation>
    </message>
    <message>
        <source>High</source>
        <translation>بالا</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>متوسط</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>پایین</translation>
    </message>
    <message>
        <source>Audio Settings</source>
        <translation>تنظیمات صدا</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>خروجی</translation>
    </message>
    <message>
        <source>Sample Type</source>
        <translation>نوع نمونه</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>نرخ نمونه‌برداری</translation>
    </message>
    <message>
        <source>Mono Audio</source>
        <translation>صدای تک‌کاناله</translation>
    </message>
    <message>
        <source>Amplify Audio</source>
        <translation>تقویت صدا</translation>
    </message>
    <message>
        <source>Reset Database</source>
        <translation>بازنشانی پایگاه داده برنامه</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Reset Database?</source>
        <translation>بازنشانی برنامه همه دوره‌های ثبت‌شده را حذف می‌کند، اما فایل‌ها را حذف نمی‌کند. آیا از بازنشانی برنامه مطمئن هستید؟</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>بعداً</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>اجرای دوباره</translation>
    </message>
    <message>
        <source>Language Change Restart.</source>
        <translation>زبان جدید پس از اجرای دوباره برنامه اعمال می‌شود. اکنون برنامه دوباره اجرا شود؟</translation>
    </message>
</context>
<context>
    <name>WSide</name>
    <message>
        <source>Library Empty.</source>
        <translation>کتابخانهٔ شما هنوز دوره‌ای ندارد. با پیوندی که از ناشر گرفته‌اید یک دوره اضافه کنید.</translation>
    </message>
    <message>
        <source>Add Course</source>
        <translation>افزودن دوره</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>تنظیمات</translation>
    </message>
</context>
<context>
    <name>WAddCourse</name>
    <message>
        <source>Add Course</source>
        <translation>افزودن دوره</translation>
    </message>
    <message>
        <source>Course Link</source>
        <translation>پیوند دوره</translation>
    </message>
    <message>
        <source>Storage Folder</source>
        <translation>پوشهٔ ذخیره</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>انتخاب…</translation>
    </message>
    <message>
        <source>Choose Storage Folder</source>
        <translation>انتخاب پوشهٔ ذخیره</translation>
    </message>
</context>
<context>
    <name>Library</name>
    <message>
        <source>Course Link Bad.</source>
        <translation>این پیوند دوره نیست. پیوند دوره با lumora://course/ و دو کد ۲۴ نویسه‌ای نوشته می‌شود.</translation>
    </message>
    <message>
        <source>Course Folder Bad.</source>
        <translation>پوشهٔ ذخیره را نمی‌توان ساخت یا در آن نوشت. پوشهٔ دیگری انتخاب کنید.</translation>
    </message>
    <message>
        <source>Course Present.</source>
        <translation>این دوره از قبل در کتابخانهٔ شما هست.</translation>
    </message>
    <message>
        <source>Course Store Failed.</source>
        <translation>دوره در کتابخانه ذخیره نشد.</translation>
    </message>
</context>
</TS>
