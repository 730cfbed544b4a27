# Differential-test oracle: Tcl's regexp (see README.md).
#   tclsh oracle.tcl ?are|ere|bre? CASES
# ere and bre run each regex as an ERE or a BRE through an embedded option.
set prefix ""
if {[llength $argv] > 1} {
  switch -- [lindex $argv 0] {
    ere {set prefix "(?e)"}
    bre {set prefix "(?b)"}
  }
}
set in [open [lindex $argv end] r]
fconfigure $in -encoding ascii
fconfigure stdout -translation lf
while {[gets $in line] >= 0} {
  set f [split $line "\t"]
  set r [encoding convertfrom utf-8 [binary format H* [lindex $f 0]]]
  set s [encoding convertfrom utf-8 [binary format H* [lindex $f 1]]]
  if {[catch {regexp -indices -inline -- "$prefix$r" $s} res]} {
    puts E
  } elseif {[llength $res] == 0} {
    puts N
  } else {
    set o M
    foreach span $res {
      lassign $span a b
      if {$a < 0} {append o " -1 -1"} else {append o " $a [expr {$b + 1}]"}
    }
    puts $o
  }
}
