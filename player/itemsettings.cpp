/*
 * Copies the process settings into a per-item snapshot, so the pipeline never reads the live
 * settings while a pane may be changing them.
 */
#include "player/itemsettings.h"

#include "store/settings.h"

ItemSettings ItemSettings::Current()
{
    ItemSettings s;
    // With no process settings, the member defaults declared in the struct stand.
    if (!gSettings)
        return s;
    s.graphs.gpu = gSettings->vgpu;
    s.graphs.quality = gSettings->vquality;
    s.graphs.amplify = gSettings->aamp;
    s.graphs.mono = gSettings->amono;
    s.graphs.sampleRate = gSettings->arate;
    s.graphs.sampleType = gSettings->asample;
    s.device = gSettings->adevice;
    s.lowVariant = gSettings->vlow;
    s.cacheMiB = gSettings->pcache;
    s.continuePlayback = gSettings->pcont;
    return s;
}
