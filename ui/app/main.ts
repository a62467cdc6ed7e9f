// Entry point of the interface. The application shell mounts into #root.
document.documentElement.style.background = '#121110';
