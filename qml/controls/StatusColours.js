.pragma library

// Colours of status texts ("green", "amber", "red", "grey") on the
// maintenance pages. The technician may turn the dark theme off for a visit;
// the light page then needs its own darker set, each at 4.5:1 or more on the
// page as the dark set is on the dark one.
var dark = {
    "green": "#4caf50",
    "amber": "#ffc107",
    "red": "#ef9a9a",
    "grey": "#9e9e9e"
}
var light = {
    "green": "#1b5e20",
    "amber": "#7a5500",
    "red": "#b71c1c",
    "grey": "#616161"
}

// The colour of a status name in a theme; empty for any other name.
function colour(name, darkTheme) {
    var set = darkTheme ? dark : light
    return set.hasOwnProperty(name) ? set[name] : ""
}
