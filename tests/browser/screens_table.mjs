// The screens and window sizes the browser checks show: a netbook's, a
// full-HD and a 1440p window; the cockpit page, a gauge alone, the
// simulator's panel windows and a builder's own screen
// (tests/browser/builder-screens.txt).
export const SIZES = [[1024, 600], [1920, 1080], [2560, 1440]];

// Each screen, and an area on it to click where it is drawn.
export const SCREENS = [
  { name: 'cockpit', path: '', click: ['GPWS', 0] },
  { name: 'EADI', path: 'gauge/EADI', click: null },
  { name: 'AP2', path: 'gauge/AP2', click: ['AP2', 3] },
  // The simulator's panel windows: their gauges where panel.cfg puts them.
  { name: 'main', path: 'screen/main', click: ['GPWS', 0] },
  { name: 'overhead', path: 'screen/overhead', click: null },
  { name: 'pedestal', path: 'screen/pedestal', click: null },
  { name: 'standby', path: 'screen/standby', click: null },
  // A builder's screen: AP2 three times its size.
  { name: 'tablet', path: 'screen/tablet', click: ['AP2', 3] },
];
