// The backlog entries, the scene backlog and the text backlog, registered
// by their owner; until then the rows do nothing.
#pragma once

namespace tsuzuri {

struct BacklogEntries {
    void (*clearBacklog)() = [] {};                                          // `ClearBacklog`
    void (*openTextBacklog)() = [] {};                                       // `OpenTextBacklog`
    void (*closeTextBacklog)() = [] {};                                      // `CloseTextBacklog`
    void (*stepTextBacklog)() = [] {};                                       // `StepTextBacklog`
    void (*handleTextBacklogClick)(int flags) = [](int) {};                  // `HandleTextBacklogClick`
    void (*releaseTextBacklogButton)() = [] {};                              // `ReleaseTextBacklogButton`
    void (*updateTextBacklogHover)() = [] {};                                // `UpdateTextBacklogHover`
    void (*scrollTextBacklogByWheel)() = [] {};                              // `ScrollTextBacklogByWheel`
    void (*openSceneBacklog)() = [] {};                                      // `OpenSceneBacklog`
    void (*closeSceneBacklog)() = [] {};                                     // `CloseSceneBacklog`
    void (*handleSceneBacklogClick)(int flags) = [](int) {};                 // `HandleSceneBacklogClick`
    void (*scrollSceneBacklogByWheel)() = [] {};                             // `ScrollSceneBacklogByWheel`
};

BacklogEntries& GetBacklogEntries();

}  // namespace tsuzuri
