#pragma once

// What this project's own host (cadhost) tells beyond the host's automation
// interface. A client asks the application object for each probe name on
// attach (GetIDsOfNames); a host that knows the name offers the addition.

#include <array>

namespace hostcom {

enum class Addition {
    CommandOutcomes, // Document.SendCommand answers [results, waiting]; results: [command, done, message] each
    Layouts,         // Document.Layouts → array of texts
    Preview,         // Document.Preview(device, paper, style, scale, width, height, layout) → bytes (PNG)
    PlotDevices,     // PlotConfiguration.GetPlotDeviceNames, GetCanonicalMediaNames → arrays of texts
    PlotOutcome,     // Plot.LastOutcome → text
    Status,          // Application.TarnwickStatus → [busy, activity]
};

struct AdditionInfo
{
    Addition which;
    const wchar_t* probeName; // on the application object
};

inline constexpr std::array<AdditionInfo, 6> kAdditions{{
    {Addition::CommandOutcomes, L"TarnwickCommandOutcomes"},
    {Addition::Layouts, L"TarnwickLayouts"},
    {Addition::Preview, L"TarnwickPreview"},
    {Addition::PlotDevices, L"TarnwickPlotDevices"},
    {Addition::PlotOutcome, L"TarnwickPlotOutcome"},
    {Addition::Status, L"TarnwickStatus"},
}};

} // namespace hostcom
